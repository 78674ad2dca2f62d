#include "model/host/service_table.h"

#include <cstdarg>
#include <cstdio>
#include <strings.h>

#include "core/reporting.h"
#include "model/host/driver_registry.h"
#include "model/host/run_services.h"
#include "model/host/sample_services.h"
#include "model/host/setup_services.h"
#include "model/host/temp_files.h"

namespace {

// The reporting services as plug-ins call them: formatted here, reported at their level.
template <void (*report)(const char*, ...)>
void forward_report(const char* fmt, ...) {
  char text[REPORT_TEXT_SIZE];
  va_list args;
  va_start(args, fmt);
  vsnprintf(text, sizeof text, fmt != nullptr ? fmt : MISSING_TEXT, args);
  va_end(args);
  report("%s", text);
}

void debug_report(const char* fmt, ...) {
  char text[DEBUG_TEXT_SIZE];
  va_list args;
  va_start(args, fmt);
  vsnprintf(text, sizeof text, fmt != nullptr ? fmt : MISSING_TEXT, args);
  va_end(args);
  VX_debug_printf("%s", text);
}

struct SERVICE {
  const char* name;
  void* address;
};

// The service's address as its declared type: a host function of another signature does not
// convert, so the table cannot hand out a mismatched service.
template <class F>
SERVICE entry(const char* name, F function) {
  return {name, reinterpret_cast<void*>(function)};
}

#define VX_SERVICE(name) entry<name##_fn>(#name, name)

const SERVICE services[HOST_SERVICE_COUNT] = {
    VX_SERVICE(VX_register_driver),
    VX_SERVICE(VX_register_driver_ex),
    VX_SERVICE(VX_unregister_driver),
    entry<VX_user_error_printf_fn>("VX_user_error_printf", forward_report<VX_user_error_printf>),
    entry<VX_warning_printf_fn>("VX_warning_printf", forward_report<VX_warning_printf>),
    entry<VX_failure_printf_fn>("VX_failure_printf", forward_report<VX_failure_printf>),
    entry<VX_status_printf_fn>("VX_status_printf", forward_report<VX_status_printf>),
    entry<VX_debug_printf_fn>("VX_debug_printf", debug_report),
    VX_SERVICE(VX_serve),
    VX_SERVICE(VX_sleep),
    VX_SERVICE(VX_force_refresh),
    VX_SERVICE(VX_lock),
    VX_SERVICE(VX_unlock),
    VX_SERVICE(VX_available_slots),
    VX_SERVICE(VX_tempfile_name),
    VX_SERVICE(VX_get_import_filename),
    VX_SERVICE(VX_set_MJD),
    VX_SERVICE(VX_tweak),
    VX_SERVICE(VX_set_tweak),
    VX_SERVICE(VX_init_acquisition),
    VX_SERVICE(VX_start_acquisition),
    VX_SERVICE(VX_setup_in_progress),
    VX_SERVICE(VX_set_channel_parameter),
    VX_SERVICE(VX_update_acquisition_parameters),
    VX_SERVICE(VX_save_acquisition_parameters),
    VX_SERVICE(VX_cancel_acquisition),
    VX_SERVICE(VX_finish_acquisition),
    VX_SERVICE(VX_set_thread_command),
    VX_SERVICE(VX_set_thread_state),
    VX_SERVICE(VX_thread_command),
    VX_SERVICE(VX_thread_state),
    VX_SERVICE(VX_acquisition_gate),
    VX_SERVICE(VX_alloc_timing_records),
    VX_SERVICE(VX_timing_acquisition_done),
    VX_SERVICE(VX_alloc_lin_aux_channel),
    VX_SERVICE(VX_process_lin_aux_channel_float),
    VX_SERVICE(VX_process_lin_aux_channel_string),
    VX_SERVICE(VX_process_acquired_phase_diff_sample),
    VX_SERVICE(VX_process_plot_phase_diff_sample),
    VX_SERVICE(VX_process_acquired_freq_sample),
    VX_SERVICE(VX_process_acquired_freq_diff_sample),
    VX_SERVICE(VX_process_acquired_timestamp),
    VX_SERVICE(VX_alloc_FPN_records),
    VX_SERVICE(VX_alloc_FPN_stage_records),
    VX_SERVICE(VX_FPN_stage_records),
    VX_SERVICE(VX_FPN_stage_raw_channel_records),
    VX_SERVICE(VX_FPN_stage_raw_channel_records_ex),
    VX_SERVICE(VX_FPN_stage_visible_range),
    VX_SERVICE(VX_FPN_floor_records),
    VX_SERVICE(VX_FPN_spur_records),
    VX_SERVICE(VX_FPN_import_PNP),
    VX_SERVICE(VX_FPN_import_PNP_as_AM),
    VX_SERVICE(VX_acquisition_done),
};

#undef VX_SERVICE

}  // namespace

void* lookup_service(const char* name) {
  if (name == nullptr) return nullptr;
  for (const SERVICE& s : services) {
    if (strcasecmp(s.name, name) == 0) return s.address;
  }
  return nullptr;
}

const char* host_service_name(int index) {
  return index >= 0 && index < HOST_SERVICE_COUNT ? services[index].name : nullptr;
}
