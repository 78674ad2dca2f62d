// The 32 host services the Nordane plug-in binds by name when the host starts it, in binding
// order. The plug-in's parts and the engine's host seam call the host through this table.
#pragma once

#include "common/host_service_table.h"
#include "vxl/vxl.h"

using NORDANE_SERVICES = HOST_SERVICE_TABLE;

inline constexpr int NORDANE_SERVICE_COUNT = 32;

// Resolves every service once, in binding order, into `services`. At the first name the host
// lacks it stops: that name is reported as "<name> != NULL" through `failure_printf`, the result
// is false and `services` stays as it was.
bool resolve_nordane_services(VXL_LOOKUP_SERVICE lookup, NORDANE_SERVICES& services, VX_printf_fn failure_printf);
