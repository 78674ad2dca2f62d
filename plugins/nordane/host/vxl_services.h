// The 32 host services the Nordane plug-in binds by name when the host starts it, in binding
// order. The plug-in's parts and the engine's host seam call the host through this table.
#pragma once

#include "vxl/vxl.h"

struct NORDANE_SERVICES {
    VX_register_driver_fn register_driver = nullptr;
    VX_unregister_driver_fn unregister_driver = nullptr;
    VX_lock_fn lock = nullptr;
    VX_unlock_fn unlock = nullptr;
    VX_serve_fn serve = nullptr;
    VX_set_thread_command_fn set_thread_command = nullptr;
    VX_set_thread_state_fn set_thread_state = nullptr;
    VX_thread_command_fn thread_command = nullptr;
    VX_thread_state_fn thread_state = nullptr;
    VX_failure_printf_fn failure_printf = nullptr;
    VX_status_printf_fn status_printf = nullptr;
    VX_debug_printf_fn debug_printf = nullptr;
    VX_warning_printf_fn warning_printf = nullptr;
    VX_available_slots_fn available_slots = nullptr;
    VX_init_acquisition_fn init_acquisition = nullptr;
    VX_cancel_acquisition_fn cancel_acquisition = nullptr;
    VX_start_acquisition_fn start_acquisition = nullptr;
    VX_finish_acquisition_fn finish_acquisition = nullptr;
    VX_acquisition_gate_fn acquisition_gate = nullptr;
    VX_update_acquisition_parameters_fn update_acquisition_parameters = nullptr;
    VX_save_acquisition_parameters_fn save_acquisition_parameters = nullptr;
    VX_alloc_timing_records_fn alloc_timing_records = nullptr;
    VX_timing_acquisition_done_fn timing_acquisition_done = nullptr;
    VX_acquisition_done_fn acquisition_done = nullptr;
    VX_process_acquired_phase_diff_sample_fn process_acquired_phase_diff_sample = nullptr;
    VX_alloc_FPN_records_fn alloc_FPN_records = nullptr;
    VX_alloc_FPN_stage_records_fn alloc_FPN_stage_records = nullptr;
    VX_FPN_stage_records_fn FPN_stage_records = nullptr;
    VX_FPN_stage_raw_channel_records_fn FPN_stage_raw_channel_records = nullptr;
    VX_FPN_stage_visible_range_fn FPN_stage_visible_range = nullptr;
    VX_FPN_floor_records_fn FPN_floor_records = nullptr;
    VX_FPN_spur_records_fn FPN_spur_records = nullptr;
};

inline constexpr int NORDANE_SERVICE_COUNT = 32;

// Resolves every service once, in binding order, into `services`. At the first name the host
// lacks it stops: that name is reported as "<name> != NULL" through `failure_printf`, the result
// is false and `services` stays as it was.
bool resolve_nordane_services(VXL_LOOKUP_SERVICE lookup, NORDANE_SERVICES& services, VX_printf_fn failure_printf);
