// The host services the Calvaro plug-in calls, bound by name when the host starts the plug-in.
// Until then the reporting services are the core library's own, so the plug-in's parts also run
// inside the program's tests; the others are null.
#pragma once

#include "common/host_service_table.h"
#include "vxl/vxl.h"

// The 39 services Calvaro binds are the rows of host_binding.cpp, in binding order.
using CALVARO_HOST = HOST_SERVICE_TABLE;

extern CALVARO_HOST calvaro_host;

inline constexpr int CALVARO_SERVICE_COUNT = 39;

// Resolves every service by name, in the host's binding order. A service the host lacks is
// reported as "<name> != NULL" and gives false, and the binding stays as it was.
bool bind_host_services(VXL_LOOKUP_SERVICE lookup);

// The services' names in binding order.
const char* host_service_name(int index);

// The system's wait cursor, loaded at start-up once the driver is registered (null before).
extern VXL_CURSOR calvaro_wait_cursor;
void load_wait_cursor();
// Lets the host's window answer during long device work on its thread, under the wait cursor
// (at most once an interval).
void serve_under_wait_cursor(int interval_ms = 0);
