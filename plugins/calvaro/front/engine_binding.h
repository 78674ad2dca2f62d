// The engine's host seam bound to the host program: each call goes to the host service of the
// same name with the run's request; the run's options reach the host through their store view.
#pragma once

#include "calvaro/engine/engine_host.h"
#include "core/dialog_store.h"
#include "core/store_view.h"
#include "vxl/vxl.h"

class VXL_ENGINE_HOST : public ENGINE_HOST {
public:
    VXL_ENGINE_HOST(VXL_ACQ* request, const KVBASE& options) : request_(request), options_(options) {}

    void lock() override;
    void unlock() override;
    bool alloc_fpn_records(int flags, int stages, int raw_channels) override;
    bool alloc_stage_records(int stage, int bins, int first_visible, int last_visible, const double* offsets) override;
    STAGE_RECORD stage_records(int stage) override;
    double* raw_channel_records(int stage, bool am, int channel) override;
    bool stage_visible_range(int stage, int* first_bin, int* bins) override;
    int floor_records(FLOOR_RECORD& pm, FLOOR_RECORD& am) override;
    int spur_records(SPUR_RECORD& pm, SPUR_RECORD& am) override;
    bool alloc_timing_records() override;
    bool timing_acquisition_done() override;
    void phase_diff_sample(int channel, double seconds) override;
    bool update_acquisition_parameters() override;
    bool acquisition_gate() override;
    int thread_command() override;
    bool finish_acquisition(int code) override;
    int64_t elapsed_us() override;
    void failure(const std::string& text) override;
    void warning(const std::string& text) override;
    void status(const std::string& text) override;
    void debug(const std::string& text) override;

private:
    VXL_ACQ* request_;
    STORE_VIEW options_;
};

// The host's timer, kept from start-up (null: the system's microseconds).
void set_engine_timer(VXL_USTIMER* timer);
