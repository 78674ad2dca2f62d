#include "calvaro/host/host_binding.h"

#include "core/host_services.h"
#include "core/reporting.h"
#include "platform/ui/top_window.h"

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

constexpr HOST_SERVICE<CALVARO_HOST> SERVICES[CALVARO_SERVICE_COUNT] = {
    HOST_SERVICE_ROW(CALVARO_HOST, register_driver_ex),
    HOST_SERVICE_ROW(CALVARO_HOST, unregister_driver),
    HOST_SERVICE_ROW(CALVARO_HOST, lock),
    HOST_SERVICE_ROW(CALVARO_HOST, unlock),
    HOST_SERVICE_ROW(CALVARO_HOST, serve),
    HOST_SERVICE_ROW(CALVARO_HOST, sleep),
    HOST_SERVICE_ROW(CALVARO_HOST, set_thread_command),
    HOST_SERVICE_ROW(CALVARO_HOST, set_thread_state),
    HOST_SERVICE_ROW(CALVARO_HOST, thread_command),
    HOST_SERVICE_ROW(CALVARO_HOST, thread_state),
    HOST_SERVICE_ROW(CALVARO_HOST, failure_printf),
    HOST_SERVICE_ROW(CALVARO_HOST, status_printf),
    HOST_SERVICE_ROW(CALVARO_HOST, debug_printf),
    HOST_SERVICE_ROW(CALVARO_HOST, warning_printf),
    HOST_SERVICE_ROW(CALVARO_HOST, available_slots),
    HOST_SERVICE_ROW(CALVARO_HOST, init_acquisition),
    HOST_SERVICE_ROW(CALVARO_HOST, cancel_acquisition),
    HOST_SERVICE_ROW(CALVARO_HOST, start_acquisition),
    HOST_SERVICE_ROW(CALVARO_HOST, setup_in_progress),
    HOST_SERVICE_ROW(CALVARO_HOST, finish_acquisition),
    HOST_SERVICE_ROW(CALVARO_HOST, acquisition_gate),
    HOST_SERVICE_ROW(CALVARO_HOST, update_acquisition_parameters),
    HOST_SERVICE_ROW(CALVARO_HOST, save_acquisition_parameters),
    HOST_SERVICE_ROW(CALVARO_HOST, alloc_timing_records),
    HOST_SERVICE_ROW(CALVARO_HOST, timing_acquisition_done),
    HOST_SERVICE_ROW(CALVARO_HOST, acquisition_done),
    HOST_SERVICE_ROW(CALVARO_HOST, tweak),
    HOST_SERVICE_ROW(CALVARO_HOST, set_tweak),
    HOST_SERVICE_ROW(CALVARO_HOST, process_acquired_phase_diff_sample),
    HOST_SERVICE_ROW(CALVARO_HOST, alloc_FPN_records),
    HOST_SERVICE_ROW(CALVARO_HOST, alloc_FPN_stage_records),
    HOST_SERVICE_ROW(CALVARO_HOST, FPN_stage_records),
    HOST_SERVICE_ROW(CALVARO_HOST, FPN_stage_raw_channel_records_ex),
    HOST_SERVICE_ROW(CALVARO_HOST, FPN_stage_visible_range),
    HOST_SERVICE_ROW(CALVARO_HOST, FPN_floor_records),
    HOST_SERVICE_ROW(CALVARO_HOST, FPN_spur_records),
    HOST_SERVICE_ROW(CALVARO_HOST, alloc_lin_aux_channel),
    HOST_SERVICE_ROW(CALVARO_HOST, process_lin_aux_channel_float),
    HOST_SERVICE_ROW(CALVARO_HOST, process_lin_aux_channel_string),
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
    return resolve_host_services(lookup, SERVICES, calvaro_host, calvaro_host.failure_printf);
}

const char* host_service_name(int index)
{
    return index >= 0 && index < CALVARO_SERVICE_COUNT ? SERVICES[index].name : nullptr;
}

VXL_CURSOR calvaro_wait_cursor = nullptr;

void load_wait_cursor()
{
    calvaro_wait_cursor = reinterpret_cast<VXL_CURSOR>(const_cast<ui::Cursor*>(ui::wait_cursor()));
}

void serve_under_wait_cursor(int interval_ms)
{
    if (calvaro_host.serve)
        calvaro_host.serve(interval_ms, calvaro_wait_cursor);
}
