// A host that keeps what the Nordane engine hands it: reports, noise-record columns per stage,
// floor and spur tables and stability samples, with a clock the test sets.
#pragma once

#include "nordane/engine/engine_host.h"

#include <atomic>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

class RECORDING_HOST : public NOISE_HOST {
public:
    struct STAGE {
        uint8_t updated = 0;
        int averages = 0;
        int first = 0, last = -1;
        std::vector<double> pn, pn_floor, am, am_floor, offsets;
        std::vector<double> raw_frq[2], raw_pn[2];
    };

    std::vector<std::pair<REPORT, std::string>> reports;
    std::atomic<int64_t> now_us{0};
    // Added to the clock at every reading (0: the clock stands still).
    std::atomic<int64_t> step_us{0};
    int spur_publications = 0;
    // The Ctrl+Tab snapshot the engine reads, when given.
    const std::atomic<bool>* lifted = nullptr;
    int lock_depth = 0;
    // Record allocations made without the lock, which the host's drawing would race.
    int unlocked_allocations = 0;
    int flags = 0, stage_count = 0, raw_channels = 0;
    // The stages' records cannot be had: an allocation that fails.
    bool stage_allocation_throws = false;
    std::map<int, STAGE> stages;
    int floor_capacity = 4096;
    std::vector<double> pm_floor_levels = std::vector<double>(4096), pm_floor_offsets = std::vector<double>(4096);
    std::vector<double> am_floor_levels = std::vector<double>(4096), am_floor_offsets = std::vector<double>(4096);
    int pm_floor_count = 0, am_floor_count = 0;

    struct SPURS {
        std::vector<double> levels = std::vector<double>(300), offsets = std::vector<double>(300),
                            upper = std::vector<double>(300), lower = std::vector<double>(300),
                            upper_noise = std::vector<double>(300), lower_noise = std::vector<double>(300);
        std::vector<std::vector<char>> label_text = std::vector<std::vector<char>>(300, std::vector<char>(32));
        std::vector<char*> labels;
        int count = 0;
        SPURS()
        {
            for (auto& text : label_text)
                labels.push_back(text.data());
        }
        void hand_out(SPUR_TABLE& table)
        {
            table = {levels.data(), offsets.data(), upper.data(), lower.data(), upper_noise.data(),
                     lower_noise.data(), labels.data(), &count};
        }
    } pm_spurs, am_spurs;

    std::vector<std::pair<int, double>> phase_samples;
    bool timing_done = false;
    int parameter_updates = 0;

    bool has_report(REPORT level, const std::string& part) const
    {
        for (const auto& [l, text] : reports)
            if (l == level && text.find(part) != std::string::npos)
                return true;
        return false;
    }

    void report(REPORT level, const char* text) override { reports.emplace_back(level, text); }
    int64_t elapsed_us() override { return now_us.fetch_add(step_us); }
    bool suppression_lifted() override { return lifted && lifted->load(); }
    // A real lock: the FFT worker publishes while the test reads.
    std::recursive_mutex mutex;
    // Stops the run at the given question (0 the first); negative: never. Counts the questions.
    bool stop_requested() override { return stop_questions++ >= stop_at && stop_at >= 0; }
    int stop_at = -1;
    int stop_questions = 0;

    void lock() override
    {
        mutex.lock();
        ++lock_depth;
    }
    void unlock() override
    {
        --lock_depth;
        mutex.unlock();
    }
    bool alloc_fpn_records(int f, int n, int raw) override
    {
        unlocked_allocations += lock_depth == 0;
        flags = f;
        stage_count = n;
        raw_channels = raw;
        return true;
    }
    bool alloc_fpn_stage_records(int stage, int bins, int first, int last, const double* offsets) override
    {
        unlocked_allocations += lock_depth == 0;
        if (stage_allocation_throws)
            throw std::bad_alloc();
        STAGE& s = stages[stage];
        s.first = first;
        s.last = last;
        s.offsets.assign(offsets, offsets + bins);
        for (auto* column : {&s.pn, &s.pn_floor, &s.am, &s.am_floor})
            column->assign(bins, 0.0);
        for (int c = 0; c < raw_channels; ++c) {
            s.raw_frq[c].assign(bins, 0.0);
            s.raw_pn[c].assign(bins, 0.0);
        }
        return true;
    }
    static double* column(std::vector<double>& v) { return v.empty() ? nullptr : v.data(); }
    void fpn_stage_records(int stage, uint8_t** updated, int** averages, double** pn, double** pn_floor, double** am,
                           double** am_floor, double** offsets) override
    {
        STAGE& s = stages[stage];
        if (updated)
            *updated = &s.updated;
        if (averages)
            *averages = &s.averages;
        if (pn)
            *pn = column(s.pn);
        if (pn_floor)
            *pn_floor = column(s.pn_floor);
        if (am)
            *am = column(s.am);
        if (am_floor)
            *am_floor = column(s.am_floor);
        if (offsets)
            *offsets = column(s.offsets);
    }
    void fpn_stage_raw_channel_records(int stage, int channel, double** frq, double** pn) override
    {
        STAGE& s = stages[stage];
        if (frq)
            *frq = column(s.raw_frq[channel]);
        if (pn)
            *pn = column(s.raw_pn[channel]);
    }
    bool fpn_stage_visible_range(int stage, int* first, int* bins) override
    {
        auto it = stages.find(stage);
        if (it == stages.end() || it->second.last < it->second.first)
            return false;
        *first = it->second.first;
        *bins = it->second.last - it->second.first + 1;
        return true;
    }
    int fpn_floor_records(double** pm_levels, double** pm_offsets, int** pm_count, double** am_levels,
                          double** am_offsets, int** am_count) override
    {
        *pm_levels = pm_floor_levels.data();
        *pm_offsets = pm_floor_offsets.data();
        *pm_count = &pm_floor_count;
        *am_levels = am_floor_levels.data();
        *am_offsets = am_floor_offsets.data();
        *am_count = &am_floor_count;
        return floor_capacity;
    }
    int fpn_spur_records(SPUR_TABLE& pm, SPUR_TABLE& am) override
    {
        ++spur_publications;
        pm_spurs.hand_out(pm);
        am_spurs.hand_out(am);
        return 300;
    }
    bool gate = true;
    bool acquisition_gate() override { return gate; }
    bool alloc_timing_records() override { return true; }
    bool timing_acquisition_done() override { return timing_done; }
    void phase_diff_sample(int channel, double seconds) override { phase_samples.emplace_back(channel, seconds); }
    std::map<std::string, std::string> options;
    void set_option(const char* name, const char* text) override { options[name] = text; }
    bool update_acquisition_parameters() override
    {
        ++parameter_updates;
        return true;
    }
};
