// The FFT worker: a thread named "FFT thread" that takes the ring's committed buffers in order and
// hands each to its consumer (the noise stages), asleep while the ring is empty until a commit or
// a command wakes it.
// The stop command is seen between buffers; the finish command ends the worker once the ring is
// empty. Destruction stops the worker and waits for its end before anything it uses is freed.
#pragma once

#include "nordane/engine/fft_ring.h"

#include <atomic>
#include <functional>
#include <thread>

class FFT_WORKER {
public:
    enum { CREATED = 0, RUNNING = 4, ENDED = 5 };
    using CONSUMER = std::function<void(const double* buffer)>;
    // Tests: called before each buffer is handed on, with whether the worker is asked to end (to
    // stop, or to finish).
    using HOLD = std::function<void(const std::function<bool()>& stopping)>;

    // Starts the thread and returns once it runs; started() is false when no thread could be had.
    FFT_WORKER(FFT_RING& ring, CONSUMER consumer, HOLD before_buffer = {});
    ~FFT_WORKER();
    FFT_WORKER(const FFT_WORKER&) = delete;
    FFT_WORKER& operator=(const FFT_WORKER&) = delete;

    bool started() const { return thread.joinable(); }
    int state() const { return worker_state.load(std::memory_order_acquire); }
    bool ended() const { return state() != RUNNING; }
    // Asks the worker to end after its current buffer.
    void request_stop()
    {
        stop_requested.store(true, std::memory_order_release);
        ring.wake();
    }
    // Asks the worker to hand on every buffer committed before the call, then end.
    void request_finish()
    {
        finish_requested.store(true, std::memory_order_release);
        ring.wake();
    }
    // Asks and waits for the end.
    void stop();

private:
    void run();

    FFT_RING& ring;
    CONSUMER consumer;
    HOLD before_buffer;
    std::atomic<bool> stop_requested{false};
    std::atomic<bool> finish_requested{false};
    std::atomic<int> worker_state{CREATED};
    std::thread thread;
};
