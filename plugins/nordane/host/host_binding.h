// The host services the Nordane plug-in calls, and the clock its waits read. Until the plug-in is
// bound to a host they are the core library's own reports and the platform's clock, so the
// plug-in's parts also run inside the program's tests; tests install a virtual clock.
#pragma once

#include "nordane/host/vxl_services.h"

#include <cstdint>

using NORDANE_PRINTF = void (*)(const char* fmt, ...);
using NORDANE_DEBUG_PRINTF = int (*)(const char* fmt, ...);

struct NORDANE_HOST {
    NORDANE_PRINTF failure_printf;
    NORDANE_PRINTF warning_printf;
    NORDANE_PRINTF status_printf;
    NORDANE_DEBUG_PRINTF debug_printf;
    // Lets the host window answer for up to `ms` milliseconds, with the wait cursor when asked.
    void (*serve)(int ms, bool wait_cursor);
    // The clock of every wait and time-out, and a wait on it.
    int64_t (*now_ms)();
    void (*sleep_ms)(int ms);
};

extern NORDANE_HOST nordane_host;

// The host's services for one run, by the request's handle: the run state, the thread command
// (4 = stop), whether the record is complete, and the end of the run with its finish code.
struct NORDANE_RUN_HOST {
    void (*set_thread_state)(void* request, int state);
    int (*thread_command)(void* request);
    bool (*acquisition_done)(void* request);
    bool (*finish_acquisition)(void* request, int code);
};

extern NORDANE_RUN_HOST nordane_run_host;

// The services bound from the host, the host's timer and its folder of shipped tables (empty
// and null until bound).
struct NORDANE_BINDING {
    NORDANE_SERVICES services;
    VXL_USTIMER* timer = nullptr;
    char common_data[APP_FOLDER_TEXT_SIZE] = {};
    char local_data[APP_FOLDER_TEXT_SIZE] = {};
};

extern NORDANE_BINDING nordane_binding;

// Binds the 32 services in their order. A service the host lacks is reported as "<name> != NULL"
// and gives false, and nothing changes. Bound, the plug-in's reports, waits and run services go
// to the host, and its waits read the host's timer. The front's own host parts are bound by
// bind_nordane_host (front/plugin_binding.h).
bool bind_nordane_services(VXL_LOOKUP_SERVICE lookup, const APP_FOLDERS* folders, VXL_USTIMER* timer);

// A wait in slices of 10 ms, each followed by serve (0, wait cursor), so the host window keeps
// answering during a firmware update.
void served_wait(int ms);
