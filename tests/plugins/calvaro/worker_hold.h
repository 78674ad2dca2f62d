// Holds the engines' FFT workers still in whole runs on the simulated unit, as a machine busy with
// other work may, and tells when the bus's clock stands still: a stream that waits for its reader
// stops once the intake waits for a held worker.
#pragma once

#include "calvaro/front/acq_thread.h"
#include "instrument_sim.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

// Asked again and again, says whether the bus's clock has stood still for `still` of the wall
// clock since it last moved.
class BUS_STILL {
public:
    explicit BUS_STILL(std::chrono::milliseconds still) : still_(still) {}
    bool operator()()
    {
        const int64_t now_us = sim().now_us();
        const auto now = std::chrono::steady_clock::now();
        if (now_us != bus_us_) {
            bus_us_ = now_us;
            moved_ = now;
        }
        return now - moved_ >= still_;
    }

private:
    const std::chrono::milliseconds still_;
    int64_t bus_us_ = -1;
    std::chrono::steady_clock::time_point moved_{};
};

// Each worker is held at its first block once the bus's clock has passed `from_us`, until it is
// asked to end (to stop, or to finish), until `release` is set, or until the bus's clock has stood
// still for `still` of the wall clock: the stream has stopped, as it does once the intake waits
// for the held worker, and a run that never asks the worker to end would wait for it for ever.
// The engines' pacing comes back with the object.
class WORKER_HOLD {
public:
    WORKER_HOLD(std::optional<bool> intake_waits, int64_t from_us, std::chrono::milliseconds still)
        : from_us_(from_us), still_(still)
    {
        calvaro_engine_pacing.intake_waits = intake_waits;
        calvaro_engine_pacing.before_block = [this](bool wideband, const std::function<bool()>& stopping) {
            std::atomic<bool>& held = held_[wideband ? 1 : 0];
            if (held.load() || sim().now_us() < from_us_)
                return;
            held = true;
            const int64_t bus_at = sim().now_us();
            BUS_STILL bus_still(still_);
            while (!stopping() && !release.load() && !bus_still())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            bus_moved_us[wideband ? 1 : 0] = sim().now_us() - bus_at;
            stopped_while_held[wideband ? 1 : 0] = stopping() && !release.load();
        };
    }
    ~WORKER_HOLD() { calvaro_engine_pacing = {}; }
    WORKER_HOLD(const WORKER_HOLD&) = delete;
    WORKER_HOLD& operator=(const WORKER_HOLD&) = delete;

    // Whether the worker (narrowband or wideband) has been held.
    bool held(bool wideband) const { return held_[wideband ? 1 : 0].load(); }

    // How far the bus's clock went while each worker (narrowband, wideband) was held; -1: never
    // held.
    std::atomic<int64_t> bus_moved_us[2] = {-1, -1};
    // Lets the held workers go at once.
    std::atomic<bool> release{false};
    // Whether the run asked each worker to end while it was held, before any release.
    std::atomic<bool> stopped_while_held[2] = {false, false};

private:
    const int64_t from_us_;
    const std::chrono::milliseconds still_;
    std::atomic<bool> held_[2] = {false, false};
};
