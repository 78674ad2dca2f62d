#include "nordane/host/vxl_services.h"

#include "core/host_services.h"

namespace {

constexpr HOST_SERVICE<NORDANE_SERVICES> SERVICES[NORDANE_SERVICE_COUNT] = {
    HOST_SERVICE_ROW(NORDANE_SERVICES, register_driver),
    HOST_SERVICE_ROW(NORDANE_SERVICES, unregister_driver),
    HOST_SERVICE_ROW(NORDANE_SERVICES, lock),
    HOST_SERVICE_ROW(NORDANE_SERVICES, unlock),
    HOST_SERVICE_ROW(NORDANE_SERVICES, serve),
    HOST_SERVICE_ROW(NORDANE_SERVICES, set_thread_command),
    HOST_SERVICE_ROW(NORDANE_SERVICES, set_thread_state),
    HOST_SERVICE_ROW(NORDANE_SERVICES, thread_command),
    HOST_SERVICE_ROW(NORDANE_SERVICES, thread_state),
    HOST_SERVICE_ROW(NORDANE_SERVICES, failure_printf),
    HOST_SERVICE_ROW(NORDANE_SERVICES, status_printf),
    HOST_SERVICE_ROW(NORDANE_SERVICES, debug_printf),
    HOST_SERVICE_ROW(NORDANE_SERVICES, warning_printf),
    HOST_SERVICE_ROW(NORDANE_SERVICES, available_slots),
    HOST_SERVICE_ROW(NORDANE_SERVICES, init_acquisition),
    HOST_SERVICE_ROW(NORDANE_SERVICES, cancel_acquisition),
    HOST_SERVICE_ROW(NORDANE_SERVICES, start_acquisition),
    HOST_SERVICE_ROW(NORDANE_SERVICES, finish_acquisition),
    HOST_SERVICE_ROW(NORDANE_SERVICES, acquisition_gate),
    HOST_SERVICE_ROW(NORDANE_SERVICES, update_acquisition_parameters),
    HOST_SERVICE_ROW(NORDANE_SERVICES, save_acquisition_parameters),
    HOST_SERVICE_ROW(NORDANE_SERVICES, alloc_timing_records),
    HOST_SERVICE_ROW(NORDANE_SERVICES, timing_acquisition_done),
    HOST_SERVICE_ROW(NORDANE_SERVICES, acquisition_done),
    HOST_SERVICE_ROW(NORDANE_SERVICES, process_acquired_phase_diff_sample),
    HOST_SERVICE_ROW(NORDANE_SERVICES, alloc_FPN_records),
    HOST_SERVICE_ROW(NORDANE_SERVICES, alloc_FPN_stage_records),
    HOST_SERVICE_ROW(NORDANE_SERVICES, FPN_stage_records),
    HOST_SERVICE_ROW(NORDANE_SERVICES, FPN_stage_raw_channel_records),
    HOST_SERVICE_ROW(NORDANE_SERVICES, FPN_stage_visible_range),
    HOST_SERVICE_ROW(NORDANE_SERVICES, FPN_floor_records),
    HOST_SERVICE_ROW(NORDANE_SERVICES, FPN_spur_records),
};

}  // namespace

bool resolve_nordane_services(VXL_LOOKUP_SERVICE lookup, NORDANE_SERVICES& services, VX_printf_fn failure_printf)
{
    return resolve_host_services(lookup, SERVICES, services, failure_printf);
}
