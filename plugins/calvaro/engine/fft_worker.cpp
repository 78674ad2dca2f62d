#include "calvaro/engine/fft_worker.h"

#include "platform/sys/thread_info.h"

#include <algorithm>

namespace {

constexpr auto IDLE_SLEEP = std::chrono::milliseconds(10);

}  // namespace

FFT_WORKER::FFT_WORKER(ENGINE_HOST& host, WORKER_SETUP setup) : host_(host), setup_(std::move(setup))
{
    published_[0].resize(setup_.pm_chain.size());
    published_[1].resize(setup_.am_chain.size());
}

FFT_WORKER::~FFT_WORKER()
{
    stop();
}

bool FFT_WORKER::start()
{
    const int size = std::max(setup_.pm_ring != nullptr ? setup_.pm_ring->size() : 0,
                              setup_.am_ring != nullptr ? setup_.am_ring->size() : 0);
    scratch_size_ = std::max(size, 1);
    scratch_ = make_entry_block(scratch_size_);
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
    // The scratch's pages come in here, while the run still sets up, not at the first blocks.
    make_resident(scratch_, scratch_size_);
    const std::function<bool()> asked_to_end = [this] { return command_.load() != 0; };
    while (command_.load() != WORKER_STOP) {
        if (setup_.before_block) {
            setup_.before_block(asked_to_end);
            if (stopping())
                break;
        }
        // Asked before the rings: every entry put before the finish command is seen.
        const bool finishing = command_.load() == WORKER_FINISH;
        const int least = finishing ? 1 : WORKER_BLOCK;
        const int pm_count = setup_.pm_ring != nullptr ? setup_.pm_ring->available() : 0;
        const int am_count = setup_.am_ring != nullptr ? setup_.am_ring->available() : 0;
        if (pm_count < least && am_count < least) {
            if (finishing)
                break;
            std::this_thread::sleep_for(IDLE_SLEEP);
            continue;
        }
        if (pm_count >= least) {
            drain(*setup_.pm_ring, false);
        }
        if (am_count >= least) {
            drain(*setup_.am_ring, true);
        }
        // Caught up: the frames made since the last publications reach the host before the floors
        // and spurs are drawn from it.
        if ((setup_.pm_ring == nullptr || setup_.pm_ring->available() < WORKER_BLOCK) &&
            (setup_.am_ring == nullptr || setup_.am_ring->available() < WORKER_BLOCK)) {
            publish_pending(false);
            publish_pending(true);
        }
        if ((setup_.pm_measured || setup_.am_measured) && setup_.publish) {
            setup_.publish();
        }
    }
    state_.store(WORKER_EXITED);
}

void FFT_WORKER::drain(SAMPLE_RING& ring, bool am)
{
    const int n = ring.available();
    ring.take(scratch_.get(), n);
    feed(scratch_.get(), n, am);
}

bool FFT_WORKER::feed(RING_ENTRY* entries, int n, bool am)
{
    const std::vector<SEGMENT*>& chain = am ? setup_.am_chain : setup_.pm_chain;
    int start = 0;
    for (int k = 0; setup_.wideband && k < n; ++k) {
        if (entries[k].v0 != RING_RESTART_MARKER) {
            continue;
        }
        if (!feed_entries(entries + start, k - start, am)) {
            return false;
        }
        for (SEGMENT* segment : chain) {
            segment->reset();
        }
        if (am) {
            start = k + 1;
        } else {
            entries[k] = RING_ENTRY{0, 0};
            start = k;
        }
    }
    return feed_entries(entries + start, n - start, am);
}

void FFT_WORKER::publish_pending(bool am)
{
    const std::vector<SEGMENT*>& chain = am ? setup_.am_chain : setup_.pm_chain;
    std::vector<PUBLICATION>& published = published_[am ? 1 : 0];
    for (size_t s = 0; s < chain.size() && !stopping(); ++s) {
        if (chain[s]->frames() != published[s].frames) {
            publish(*chain[s], published[s], am);
        }
    }
}

bool FFT_WORKER::feed_entries(const RING_ENTRY* entries, int n, bool am)
{
    const std::vector<SEGMENT*>& chain = am ? setup_.am_chain : setup_.pm_chain;
    std::vector<PUBLICATION>& published = published_[am ? 1 : 0];
    for (int start = 0; start < n; start += SEGMENT_BLOCK) {
        const RING_ENTRY* in = entries + start;
        int count = std::min(SEGMENT_BLOCK, n - start);
        for (size_t s = 0; s < chain.size() && count > 0; ++s) {
            if (stopping()) {
                return false;
            }
            SEGMENT& segment = *chain[s];
            const RING_ENTRY* out = nullptr;
            const int decimated = segment.decimate(in, count, out);
            for (int k = 0; segment.has_fft() && k < decimated;) {
                k += segment.fill(out + k, decimated - k);
                if (segment.frame_ready() && !finish_frame(segment, published[s], am)) {
                    return false;
                }
            }
            in = out;
            count = decimated;
        }
    }
    return true;
}

bool FFT_WORKER::finish_frame(SEGMENT& segment, PUBLICATION& published, bool am)
{
    segment.transform();
    segment.accumulate();
    if (published.frames == 0 || std::chrono::steady_clock::now() - published.at >= PUBLISH_INTERVAL) {
        publish(segment, published, am);
    }
    segment.reload_overlap();
    return !stopping();
}

void FFT_WORKER::publish(SEGMENT& segment, PUBLICATION& published, bool am)
{
    segment.prepare_publication(am);
    host_.lock();
    const STAGE_RECORD record = host_.stage_records(segment.stage());
    if (am) {
        segment.publish(record.am, record.am_floor);
    } else {
        segment.publish(record.pm, record.pm_floor);
    }
    if (!am || !setup_.pm_measured) {
        segment.report_count(record);
        segment.mark_updated(record);
    }
    host_.unlock();
    published = {std::chrono::steady_clock::now(), segment.frames()};
}
