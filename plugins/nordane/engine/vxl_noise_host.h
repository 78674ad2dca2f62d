// The engine's host seam bound to the host program's services: each call goes to the service of
// the same name, bound once when the plug-in starts. The run's option store, the
// timer and the Ctrl+Tab snapshot come from the plug-in's session.
#pragma once

#include "nordane/engine/engine_host.h"
#include "nordane/host/vxl_services.h"

#include <atomic>
#include <functional>

class VXL_NOISE_HOST : public NOISE_HOST {
public:
    using OPTION_WRITER = std::function<void(const char* name, const char* text)>;

    // options: the store view handed to the host after writes; write_option puts one option
    // into the session's store; lifted: kept by the GUI thread while Ctrl and Tab are held.
    VXL_NOISE_HOST(const NORDANE_SERVICES& services, VXL_ACQ* request, VXL_USTIMER* timer,
                   const VXL_STORE* options, OPTION_WRITER write_option, const std::atomic<bool>* lifted)
        : vx(services), request(request), timer(timer), options(options), write_option(std::move(write_option)),
          lifted(lifted)
    {
    }

    void report(REPORT level, const char* text) override;
    int64_t elapsed_us() override { return timer->ops->elapsed_us(timer); }
    bool suppression_lifted() override { return lifted && lifted->load(std::memory_order_relaxed); }
    void lock() override { vx.lock(request); }
    void unlock() override { vx.unlock(request); }
    bool stop_requested() override { return vx.thread_command(request) == VXL_CMD_STOP; }
    bool alloc_fpn_records(int flags, int stages, int raw_channels) override
    {
        return vx.alloc_FPN_records(request, flags, stages, raw_channels);
    }
    bool alloc_fpn_stage_records(int stage, int bins, int first_visible, int last_visible,
                                 const double* offsets) override
    {
        return vx.alloc_FPN_stage_records(request, stage, bins, first_visible, last_visible, offsets);
    }
    void fpn_stage_records(int stage, uint8_t** updated, int** averages, double** pn, double** pn_floor, double** am,
                           double** am_floor, double** offsets) override
    {
        vx.FPN_stage_records(request, stage, updated, averages, pn, pn_floor, am, am_floor, offsets);
    }
    void fpn_stage_raw_channel_records(int stage, int raw_channel, double** frq, double** pn) override
    {
        vx.FPN_stage_raw_channel_records(request, stage, raw_channel, frq, pn);
    }
    bool fpn_stage_visible_range(int stage, int* first_bin, int* bins) override
    {
        int half = 0;
        return vx.FPN_stage_visible_range(request, stage, first_bin, bins, &half);
    }
    int fpn_floor_records(double** pm_levels, double** pm_offsets, int** pm_count, double** am_levels,
                          double** am_offsets, int** am_count) override
    {
        return vx.FPN_floor_records(request, pm_levels, pm_offsets, pm_count, am_levels, am_offsets, am_count);
    }
    int fpn_spur_records(SPUR_TABLE& pm, SPUR_TABLE& am) override;
    bool acquisition_gate() override { return vx.acquisition_gate(request); }
    bool alloc_timing_records() override { return vx.alloc_timing_records(request); }
    bool timing_acquisition_done() override { return vx.timing_acquisition_done(request); }
    void phase_diff_sample(int channel, double seconds) override
    {
        vx.process_acquired_phase_diff_sample(request, channel, seconds);
    }
    void set_option(const char* name, const char* text) override { write_option(name, text); }
    bool update_acquisition_parameters() override { return vx.update_acquisition_parameters(request, options); }

private:
    const NORDANE_SERVICES& vx;
    VXL_ACQ* request;
    VXL_USTIMER* timer;
    const VXL_STORE* options;
    OPTION_WRITER write_option;
    const std::atomic<bool>* lifted;
};
