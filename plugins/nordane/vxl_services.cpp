#include "nordane/vxl_services.h"

namespace {

struct SERVICE {
    const char* name;
    void (*assign)(NORDANE_SERVICES& services, void* address);
};

#define SERVICE_ROW(NAME, member)                                                             \
    {                                                                                         \
        #NAME, [](NORDANE_SERVICES& services, void* address) {                                \
            services.member = reinterpret_cast<decltype(NORDANE_SERVICES::member)>(address);  \
        }                                                                                     \
    }

constexpr SERVICE SERVICES[NORDANE_SERVICE_COUNT] = {
    SERVICE_ROW(VX_register_driver, register_driver),
    SERVICE_ROW(VX_unregister_driver, unregister_driver),
    SERVICE_ROW(VX_lock, lock),
    SERVICE_ROW(VX_unlock, unlock),
    SERVICE_ROW(VX_serve, serve),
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
    SERVICE_ROW(VX_finish_acquisition, finish_acquisition),
    SERVICE_ROW(VX_acquisition_gate, acquisition_gate),
    SERVICE_ROW(VX_update_acquisition_parameters, update_acquisition_parameters),
    SERVICE_ROW(VX_save_acquisition_parameters, save_acquisition_parameters),
    SERVICE_ROW(VX_alloc_timing_records, alloc_timing_records),
    SERVICE_ROW(VX_timing_acquisition_done, timing_acquisition_done),
    SERVICE_ROW(VX_acquisition_done, acquisition_done),
    SERVICE_ROW(VX_process_acquired_phase_diff_sample, process_acquired_phase_diff_sample),
    SERVICE_ROW(VX_alloc_FPN_records, alloc_FPN_records),
    SERVICE_ROW(VX_alloc_FPN_stage_records, alloc_FPN_stage_records),
    SERVICE_ROW(VX_FPN_stage_records, FPN_stage_records),
    SERVICE_ROW(VX_FPN_stage_raw_channel_records, FPN_stage_raw_channel_records),
    SERVICE_ROW(VX_FPN_stage_visible_range, FPN_stage_visible_range),
    SERVICE_ROW(VX_FPN_floor_records, FPN_floor_records),
    SERVICE_ROW(VX_FPN_spur_records, FPN_spur_records),
};

#undef SERVICE_ROW

}  // namespace

bool resolve_nordane_services(VXL_LOOKUP_SERVICE lookup, NORDANE_SERVICES& services, const char** missing)
{
    *missing = nullptr;
    for (const SERVICE& service : SERVICES) {
        void* address = lookup(service.name);
        if (!address) {
            *missing = service.name;
            return false;
        }
        service.assign(services, address);
    }
    return true;
}

const char* nordane_service_name(int index)
{
    return index >= 0 && index < NORDANE_SERVICE_COUNT ? SERVICES[index].name : nullptr;
}
