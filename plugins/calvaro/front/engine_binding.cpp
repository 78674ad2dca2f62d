#include "calvaro/front/engine_binding.h"

#include "calvaro/host/host_binding.h"
#include "platform/sys/clocks.h"

namespace {

VXL_USTIMER* host_timer = nullptr;

}  // namespace

void set_engine_timer(VXL_USTIMER* timer)
{
    host_timer = timer;
}

void VXL_ENGINE_HOST::lock() { calvaro_host.lock(request_); }
void VXL_ENGINE_HOST::unlock() { calvaro_host.unlock(request_); }

bool VXL_ENGINE_HOST::alloc_fpn_records(int flags, int stages, int raw_channels)
{
    return calvaro_host.alloc_FPN_records(request_, flags, stages, raw_channels);
}

bool VXL_ENGINE_HOST::alloc_stage_records(int stage, int bins, int first_visible, int last_visible,
                                          const double* offsets)
{
    return calvaro_host.alloc_FPN_stage_records(request_, stage, bins, first_visible, last_visible, offsets);
}

STAGE_RECORD VXL_ENGINE_HOST::stage_records(int stage)
{
    STAGE_RECORD r;
    double* offsets = nullptr;
    calvaro_host.FPN_stage_records(request_, stage, &r.updated, &r.averages, &r.pm, &r.pm_floor, &r.am, &r.am_floor,
                                   &offsets);
    return r;
}

double* VXL_ENGINE_HOST::raw_channel_records(int stage, bool am, int channel)
{
    double *frequency = nullptr, *pm = nullptr, *am_column = nullptr;
    calvaro_host.FPN_stage_raw_channel_records_ex(request_, stage, channel, &frequency, &pm, &am_column);
    return am ? am_column : pm;
}

bool VXL_ENGINE_HOST::stage_visible_range(int stage, int* first_bin, int* bins)
{
    int half = 0;
    return calvaro_host.FPN_stage_visible_range(request_, stage, first_bin, bins, &half);
}

int VXL_ENGINE_HOST::floor_records(FLOOR_RECORD& pm, FLOOR_RECORD& am)
{
    return calvaro_host.FPN_floor_records(request_, &pm.levels, &pm.offsets, &pm.count, &am.levels, &am.offsets,
                                         &am.count);
}

int VXL_ENGINE_HOST::spur_records(SPUR_RECORD& pm, SPUR_RECORD& am)
{
    return calvaro_host.FPN_spur_records(request_, &pm.levels, &pm.offsets, &pm.upper_widths, &pm.lower_widths,
                                        &pm.upper_noise, &pm.lower_noise, &pm.labels, &pm.count, &am.levels,
                                        &am.offsets, &am.upper_widths, &am.lower_widths, &am.upper_noise,
                                        &am.lower_noise, &am.labels, &am.count);
}

bool VXL_ENGINE_HOST::alloc_timing_records() { return calvaro_host.alloc_timing_records(request_); }
bool VXL_ENGINE_HOST::timing_acquisition_done() { return calvaro_host.timing_acquisition_done(request_); }

void VXL_ENGINE_HOST::phase_diff_sample(int channel, double seconds)
{
    calvaro_host.process_acquired_phase_diff_sample(request_, channel, seconds);
}

bool VXL_ENGINE_HOST::update_acquisition_parameters()
{
    return calvaro_host.update_acquisition_parameters(request_, &options_);
}

bool VXL_ENGINE_HOST::acquisition_gate() { return calvaro_host.acquisition_gate(request_); }
int VXL_ENGINE_HOST::thread_command() { return calvaro_host.thread_command(request_); }
bool VXL_ENGINE_HOST::finish_acquisition(int code) { return calvaro_host.finish_acquisition(request_, code); }

int64_t VXL_ENGINE_HOST::elapsed_us()
{
    return host_timer ? host_timer->ops->elapsed_us(host_timer) : monotonic_us();
}

void VXL_ENGINE_HOST::failure(const std::string& text) { calvaro_host.failure_printf("%s", text.c_str()); }
void VXL_ENGINE_HOST::warning(const std::string& text) { calvaro_host.warning_printf("%s", text.c_str()); }
void VXL_ENGINE_HOST::status(const std::string& text) { calvaro_host.status_printf("%s", text.c_str()); }
void VXL_ENGINE_HOST::debug(const std::string& text) { calvaro_host.debug_printf("%s", text.c_str()); }
