// An engine host that keeps every stage's columns and every report, for the engine's tests.
#pragma once

#include "calvaro/engine/engine_host.h"

#include <atomic>
#include <map>
#include <new>
#include <semaphore>
#include <string>
#include <vector>

class RECORDING_HOST : public ENGINE_HOST {
public:
    struct STAGE {
        int bins = 0, first_visible = 0, last_visible = 0;
        std::vector<double> offsets, pm, pm_floor, am, am_floor;
        std::vector<double> raw[2][2];   // [am][channel]
        uint8_t updated = 0;
        int averages = 0;
    };

    void lock() override
    {
        ++lock_calls;
        gate.acquire();
    }
    void unlock() override { gate.release(); }
    bool alloc_stage_records(int stage, int bins, int first_visible, int last_visible,
                             const double* offsets) override
    {
        if (refuse_stages) {
            return false;
        }
        if (stage_allocation_throws) {
            throw std::bad_alloc();
        }
        STAGE& s = stages[stage];
        s.bins = bins;
        s.first_visible = first_visible;
        s.last_visible = last_visible;
        s.offsets.assign(offsets, offsets + bins);
        for (auto* column : {&s.pm, &s.pm_floor, &s.am, &s.am_floor}) {
            column->assign(static_cast<size_t>(bins), 0.0);
        }
        if (keep_raw) {
            for (auto& kind : s.raw) {
                for (auto& column : kind) {
                    column.assign(static_cast<size_t>(bins), 0.0);
                }
            }
        }
        return true;
    }
    STAGE_RECORD stage_records(int stage) override
    {
        STAGE& s = stages[stage];
        return {s.pm.data(), s.pm_floor.data(), s.am.data(), s.am_floor.data(), &s.updated, &s.averages};
    }
    double* raw_channel_records(int stage, bool am, int channel) override
    {
        std::vector<double>& column = stages[stage].raw[am ? 1 : 0][channel];
        return column.empty() ? nullptr : column.data();
    }
    void failure(const std::string& text) override { failures.push_back(text); }
    void debug(const std::string& text) override
    {
        debugs.push_back(text);
        ++debug_lines;
    }

    // The host's lock; a test may take it on one thread and give it back on another.
    std::binary_semaphore gate{1};
    // Calls of lock() (counted before waiting) and debug lines written, readable from any thread.
    std::atomic<int> lock_calls{0}, debug_lines{0};
    std::map<int, STAGE> stages;
    std::vector<std::string> failures, debugs;
    bool keep_raw = false;
    bool refuse_stages = false;
    bool stage_allocation_throws = false;
};
