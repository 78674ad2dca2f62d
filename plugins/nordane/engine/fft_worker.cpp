#include "nordane/engine/fft_worker.h"

#include "platform/sys/thread_info.h"

#include <system_error>

FFT_WORKER::FFT_WORKER(FFT_RING& ring, CONSUMER consumer, HOLD before_buffer)
    : ring(ring), consumer(std::move(consumer)), before_buffer(std::move(before_buffer))
{
    try {
        thread = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        return;
    }
    while (state() == CREATED)
        std::this_thread::yield();
}

FFT_WORKER::~FFT_WORKER()
{
    stop();
}

void FFT_WORKER::stop()
{
    request_stop();
    if (thread.joinable())
        thread.join();
}

void FFT_WORKER::run()
{
    set_thread_name("FFT thread", CALLING_THREAD);
    worker_state.store(RUNNING, std::memory_order_release);
    const auto stopping = [this] { return stop_requested.load(std::memory_order_acquire); };
    for (;;) {
        // Counted before the commands and the ring are asked: a command or a commit after this
        // ends the wait below at once.
        const unsigned seen = ring.changes();
        if (stopping())
            break;
        // Asked before the ring: every buffer committed before the finish command is seen.
        const bool finishing = finish_requested.load(std::memory_order_acquire);
        const double* buffer = ring.front();
        if (!buffer) {
            if (finishing)
                break;
            ring.wait_for_change(seen);
            continue;
        }
        if (before_buffer) {
            before_buffer([this, &stopping] { return stopping() || finish_requested.load(std::memory_order_acquire); });
            if (stopping())
                break;
        }
        consumer(buffer);
        ring.release();
    }
    worker_state.store(ENDED, std::memory_order_release);
}
