/* A plug-in for the host's loading tests. What it registers comes from the environment:
   VXL_TEST_NAMES (driver names separated by '|'), VXL_TEST_VERSION (interface version) and
   VXL_TEST_RESULT (what the start-up entry returns). Built with BIND_CALVARO or BIND_NORDANE it
   first binds that plug-in's service list in its order and gives up on the first null; built
   with NEEDS_DEPENDENCY it needs a shared library the tests leave out. */
#include <stdlib.h>
#include <string.h>

#include "vxl/vxl.h"

#define EXPORT __attribute__((visibility("default")))

#ifdef NEEDS_DEPENDENCY
extern int vxl_test_dependency(void);
#endif

#if defined(BIND_CALVARO)
static const char* const service_list[] = {
    "VX_register_driver_ex", "VX_unregister_driver", "VX_lock", "VX_unlock", "VX_serve", "VX_sleep",
    "VX_set_thread_command", "VX_set_thread_state", "VX_thread_command", "VX_thread_state", "VX_failure_printf",
    "VX_status_printf", "VX_debug_printf", "VX_warning_printf", "VX_available_slots", "VX_init_acquisition",
    "VX_cancel_acquisition", "VX_start_acquisition", "VX_setup_in_progress", "VX_finish_acquisition",
    "VX_acquisition_gate", "VX_update_acquisition_parameters", "VX_save_acquisition_parameters",
    "VX_alloc_timing_records", "VX_timing_acquisition_done", "VX_acquisition_done", "VX_tweak", "VX_set_tweak",
    "VX_process_acquired_phase_diff_sample", "VX_alloc_FPN_records", "VX_alloc_FPN_stage_records",
    "VX_FPN_stage_records", "VX_FPN_stage_raw_channel_records_ex", "VX_FPN_stage_visible_range",
    "VX_FPN_floor_records", "VX_FPN_spur_records", "VX_alloc_lin_aux_channel", "VX_process_lin_aux_channel_float",
    "VX_process_lin_aux_channel_string", NULL};
#elif defined(BIND_NORDANE)
static const char* const service_list[] = {
    "VX_register_driver", "VX_unregister_driver", "VX_lock", "VX_unlock", "VX_serve", "VX_set_thread_command",
    "VX_set_thread_state", "VX_thread_command", "VX_thread_state", "VX_failure_printf", "VX_status_printf",
    "VX_debug_printf", "VX_warning_printf", "VX_available_slots", "VX_init_acquisition", "VX_cancel_acquisition",
    "VX_start_acquisition", "VX_finish_acquisition", "VX_acquisition_gate", "VX_update_acquisition_parameters",
    "VX_save_acquisition_parameters", "VX_alloc_timing_records", "VX_timing_acquisition_done",
    "VX_acquisition_done", "VX_process_acquired_phase_diff_sample", "VX_alloc_FPN_records",
    "VX_alloc_FPN_stage_records", "VX_FPN_stage_records", "VX_FPN_stage_raw_channel_records",
    "VX_FPN_stage_visible_range", "VX_FPN_floor_records", "VX_FPN_spur_records", NULL};
#endif

static VX_register_driver_fn register_driver;
static VX_unregister_driver_fn unregister_driver;
static VX_debug_printf_fn debug_printf;
static DRIVER_RECORD* records[40];
static int n_records;

static bool acquire(VXL_ACQ* request, VXL_WINDOW owner, const VXL_STORE* preset, unsigned flags) {
    (void)request, (void)owner, (void)preset, (void)flags;
    return false;
}

#if defined(BIND_CALVARO) || defined(BIND_NORDANE)
static int bind_list(VXL_LOOKUP_SERVICE lookup) {
    for (int i = 0; service_list[i] != NULL; i++) {
        if (lookup(service_list[i]) == NULL) return 0;
    }
    return 1;
}
#endif

static int env_int(const char* name, int fallback) {
    const char* text = getenv(name);
    return text != NULL ? (int)strtol(text, NULL, 0) : fallback;
}

EXPORT int VXL_startup(VXL_LOOKUP_SERVICE lookup, const APP_FOLDERS* folders, VXL_USTIMER* timer) {
    (void)folders, (void)timer;
#ifdef NEEDS_DEPENDENCY
    if (vxl_test_dependency() != 1) return 0;
#endif
#if defined(BIND_CALVARO) || defined(BIND_NORDANE)
    if (!bind_list(lookup)) return 0;
#endif
    register_driver = (VX_register_driver_fn)lookup("VX_register_driver");
    unregister_driver = (VX_unregister_driver_fn)lookup("vx_UNREGISTER_driver");
    debug_printf = (VX_debug_printf_fn)lookup("VX_debug_printf");
    if (register_driver == NULL || unregister_driver == NULL || debug_printf == NULL) return 0;
    const char* names = getenv("VXL_TEST_NAMES");
    char buffer[4096];
    strncpy(buffer, names != NULL ? names : "Test driver", sizeof buffer - 1);
    buffer[sizeof buffer - 1] = '\0';
    const int version = env_int("VXL_TEST_VERSION", 0x80);
    n_records = 0;
    for (char* name = strtok(buffer, "|"); name != NULL && n_records < 40; name = strtok(NULL, "|")) {
        DRIVER_RECORD* r = register_driver(NULL, name, version, 1, 0, acquire);
        if (r != NULL) records[n_records++] = r;
    }
    return env_int("VXL_TEST_RESULT", 1);
}

EXPORT void VXL_shutdown(void) {
    debug_printf("test plug-in shut down\n");
    for (int i = 0; i < n_records; i++) unregister_driver(records[i]);
    n_records = 0;
}
