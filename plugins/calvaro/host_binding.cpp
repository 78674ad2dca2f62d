#include "calvaro/host_binding.h"

#include "core/reporting.h"

#include <cstdarg>
#include <cstdio>

namespace {

void core_debug_printf(const char* fmt, ...)
{
    char text[DEBUG_TEXT_SIZE];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    VX_debug_printf("%s", text);
}

void no_serve(int, VXL_CURSOR) {}

struct SERVICE {
    const char* name;
    void (*assign)(CALVARO_HOST& host, void* address);
};

#define SERVICE_ROW(NAME, member)                                                        \
    {                                                                                    \
        #NAME, [](CALVARO_HOST& host, void* address) {                                   \
            host.member = reinterpret_cast<decltype(CALVARO_HOST::member)>(address);     \
        }                                                                                \
    }

constexpr SERVICE SERVICES[CALVARO_SERVICE_COUNT] = {
    SERVICE_ROW(VX_register_driver_ex, register_driver_ex),
    SERVICE_ROW(VX_unregister_driver, unregister_driver),
    SERVICE_ROW(VX_lock, lock),
    SERVICE_ROW(VX_unlock, unlock),
    SERVICE_ROW(VX_serve, serve),
    SERVICE_ROW(VX_sleep, sleep),
    SERVICE_ROW(VX_set_thread_command, set_thread_command),
    SERVICE_ROW(VX_set_thread_state, set_thread_state),
    SERVICE_ROW(VX_thread_command, thread_command),
    SERVICE_ROW(VX_thread_state, thread_state),
    SERVICE_ROW(VX_failure_printf, failure_printf),
    SERVICE_ROW(VX_status_printf, status_printf),
    SERVICE_ROW(VX_debug_printf, debug_printf),
    SERVICE_ROW(VX_warning_printf, warning_printf),
    SERVICE_ROW(VX_available_slots, available_slots),
    SERVICE_ROW(VX_init_acquisition, init_acquisition),
    SERVICE_ROW(VX_cancel_acquisition, cancel_acquisition),
    SERVICE_ROW(VX_start_acquisition, start_acquisition),
    SERVICE_ROW(VX_setup_in_progress, setup_in_progress),
    SERVICE_ROW(VX_finish_acquisition, finish_acquisition),
    SERVICE_ROW(VX_acquisition_gate, acquisition_gate),
    SERVICE_ROW(VX_update_acquisition_parameters, update_acquisition_parameters),
    SERVICE_ROW(VX_save_acquisition_parameters, save_acquisition_parameters),
    SERVICE_ROW(VX_alloc_timing_records, alloc_timing_records),
    SERVICE_ROW(VX_timing_acquisition_done, timing_acquisition_done),
    SERVICE_ROW(VX_acquisition_done, acquisition_done),
    SERVICE_ROW(VX_tweak, tweak),
    SERVICE_ROW(VX_set_tweak, set_tweak),
    SERVICE_ROW(VX_process_acquired_phase_diff_sample, process_acquired_phase_diff_sample),
    SERVICE_ROW(VX_alloc_FPN_records, alloc_FPN_records),
    SERVICE_ROW(VX_alloc_FPN_stage_records, alloc_FPN_stage_records),
    SERVICE_ROW(VX_FPN_stage_records, FPN_stage_records),
    SERVICE_ROW(VX_FPN_stage_raw_channel_records_ex, FPN_stage_raw_channel_records_ex),
    SERVICE_ROW(VX_FPN_stage_visible_range, FPN_stage_visible_range),
    SERVICE_ROW(VX_FPN_floor_records, FPN_floor_records),
    SERVICE_ROW(VX_FPN_spur_records, FPN_spur_records),
    SERVICE_ROW(VX_alloc_lin_aux_channel, alloc_lin_aux_channel),
    SERVICE_ROW(VX_process_lin_aux_channel_float, process_lin_aux_channel_float),
    SERVICE_ROW(VX_process_lin_aux_channel_string, process_lin_aux_channel_string),
};

}  // namespace

// Constant-initialised, so the services are in place before any other start-up code runs.
constinit CALVARO_HOST calvaro_host{.serve = no_serve,
                                    .failure_printf = VX_failure_printf,
                                    .status_printf = VX_status_printf,
                                    .debug_printf = core_debug_printf,
                                    .warning_printf = VX_warning_printf};

bool bind_host_services(VXL_LOOKUP_SERVICE lookup)
{
    CALVARO_HOST bound{};
    for (const SERVICE& service : SERVICES) {
        void* address = lookup(service.name);
        if (!address) {
            calvaro_host.failure_printf("%s != NULL", service.name);
            return false;
        }
        service.assign(bound, address);
    }
    calvaro_host = bound;
    return true;
}

const char* host_service_name(int index)
{
    return index >= 0 && index < CALVARO_SERVICE_COUNT ? SERVICES[index].name : nullptr;
}
