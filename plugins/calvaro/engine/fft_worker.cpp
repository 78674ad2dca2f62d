#include "calvaro/engine/fft_worker.h"

#include "platform/sys/thread_info.h"

#include <algorithm>

namespace {

constexpr auto IDLE_SLEEP = std::chrono::milliseconds(10);

}  // namespace

FFT_WORKER::FFT_WORKER(ENGINE_HOST& host, WORKER_SETUP setup) : host_(host), setup_(std::move(setup)) {}

FFT_WORKER::~FFT_WORKER()
{
    stop();
}

bool FFT_WORKER::start()
{
    const int size = std::max(setup_.pm_ring != nullptr ? setup_.pm_ring->size() : 0,
                              setup_.am_ring != nullptr ? setup_.am_ring->size() : 0);
    scratch_.reset(static_cast<RING_ENTRY*>(std::calloc(static_cast<size_t>(std::max(size, 1)), sizeof(RING_ENTRY))));
    if (!scratch_) {
        return false;
    }
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        return false;
    }
    while (state_.load() == WORKER_NOT_STARTED) {
        std::this_thread::yield();
    }
    return true;
}

void FFT_WORKER::stop()
{
    if (!thread_.joinable()) {
        return;
    }
    command_.store(WORKER_STOP);
    const auto deadline = std::chrono::steady_clock::now() + setup_.stop_wait;
    while (state_.load() != WORKER_EXITED && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (state_.load() != WORKER_EXITED) {
        host_.debug(std::string("   ") + setup_.name + " has not stopped; waiting for it\n");
    }
    thread_.join();
}

void FFT_WORKER::run()
{
    set_thread_name(setup_.name, CALLING_THREAD);
    state_.store(WORKER_RUNNING);
    while (command_.load() != WORKER_STOP) {
        const int pm_count = setup_.pm_ring != nullptr ? setup_.pm_ring->available() : 0;
        const int am_count = setup_.am_ring != nullptr ? setup_.am_ring->available() : 0;
        if (pm_count < WORKER_BLOCK && am_count < WORKER_BLOCK) {
            std::this_thread::sleep_for(IDLE_SLEEP);
            continue;
        }
        if (pm_count >= WORKER_BLOCK) {
            drain(*setup_.pm_ring, setup_.pm_chain, false);
        }
        if (am_count >= WORKER_BLOCK) {
            drain(*setup_.am_ring, setup_.am_chain, true);
        }
        if ((setup_.pm_measured || setup_.am_measured) && setup_.publish) {
            setup_.publish();
        }
    }
    state_.store(WORKER_EXITED);
}

void FFT_WORKER::drain(SAMPLE_RING& ring, const std::vector<SEGMENT*>& chain, bool am)
{
    const int n = ring.available();
    ring.take(scratch_.get(), n);
    for (int k = 0; k < n && command_.load() != WORKER_STOP; ++k) {
        RING_ENTRY& entry = scratch_[static_cast<size_t>(k)];
        if (setup_.wideband && entry.v0 == RING_RESTART_MARKER) {
            for (SEGMENT* segment : chain) {
                segment->reset();
            }
            if (am) {
                continue;
            }
            entry = RING_ENTRY{0, 0};
        }
        const double values[2] = {entry.v0, entry.v1};
        feed(chain, values, am);
    }
}

void FFT_WORKER::feed(const std::vector<SEGMENT*>& chain, const double* values, bool am)
{
    const double* in = values;
    for (SEGMENT* segment : chain) {
        if (command_.load() == WORKER_STOP || !segment->input(in)) {
            return;
        }
        in = segment->output();
        if (!segment->frame_ready()) {
            continue;
        }
        segment->transform();
        segment->accumulate();
        host_.lock();
        segment->raw_records(am);
        const STAGE_RECORD record = host_.stage_records(segment->stage());
        if (am) {
            segment->result_db(record.am, record.am_floor);
        } else {
            segment->result_db(record.pm, record.pm_floor);
        }
        if (!am || !setup_.pm_measured) {
            segment->report_count(record);
            segment->mark_updated(record);
        }
        host_.unlock();
        segment->reload_overlap();
    }
}
