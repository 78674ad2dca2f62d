// Every host service an instrument plug-in binds, one member each. A plug-in binds its own set by
// name, in its own order, through core/host_services.h; the services it does not bind stay null.
#pragma once

#include "vxl/vxl.h"

struct HOST_SERVICE_TABLE {
    VX_register_driver_fn register_driver = nullptr;
    VX_register_driver_ex_fn register_driver_ex = nullptr;
    VX_unregister_driver_fn unregister_driver = nullptr;
    VX_lock_fn lock = nullptr;
    VX_unlock_fn unlock = nullptr;
    VX_serve_fn serve = nullptr;
    VX_sleep_fn sleep = nullptr;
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
    VX_setup_in_progress_fn setup_in_progress = nullptr;
    VX_finish_acquisition_fn finish_acquisition = nullptr;
    VX_acquisition_gate_fn acquisition_gate = nullptr;
    VX_update_acquisition_parameters_fn update_acquisition_parameters = nullptr;
    VX_save_acquisition_parameters_fn save_acquisition_parameters = nullptr;
    VX_alloc_timing_records_fn alloc_timing_records = nullptr;
    VX_timing_acquisition_done_fn timing_acquisition_done = nullptr;
    VX_acquisition_done_fn acquisition_done = nullptr;
    VX_tweak_fn tweak = nullptr;
    VX_set_tweak_fn set_tweak = nullptr;
    VX_process_acquired_phase_diff_sample_fn process_acquired_phase_diff_sample = nullptr;
    VX_alloc_FPN_records_fn alloc_FPN_records = nullptr;
    VX_alloc_FPN_stage_records_fn alloc_FPN_stage_records = nullptr;
    VX_FPN_stage_records_fn FPN_stage_records = nullptr;
    VX_FPN_stage_raw_channel_records_fn FPN_stage_raw_channel_records = nullptr;
    VX_FPN_stage_raw_channel_records_ex_fn FPN_stage_raw_channel_records_ex = nullptr;
    VX_FPN_stage_visible_range_fn FPN_stage_visible_range = nullptr;
    VX_FPN_floor_records_fn FPN_floor_records = nullptr;
    VX_FPN_spur_records_fn FPN_spur_records = nullptr;
    VX_alloc_lin_aux_channel_fn alloc_lin_aux_channel = nullptr;
    VX_process_lin_aux_channel_float_fn process_lin_aux_channel_float = nullptr;
    VX_process_lin_aux_channel_string_fn process_lin_aux_channel_string = nullptr;
};
