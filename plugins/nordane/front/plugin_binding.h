// The whole plug-in bound to its host: the services, reports, waits and run services of the
// host room, then the acquire entry's and the acquisition dialog's parts of the host.
#pragma once

#include "vxl/vxl.h"

// Binds the 32 services (bind_nordane_services); once they are bound, the acquire entry's run
// services and option folder and the dialog's shared data folder and script writer go to the
// host. False, and nothing changes, when a service is missing.
bool bind_nordane_host(VXL_LOOKUP_SERVICE lookup, const APP_FOLDERS* folders, VXL_USTIMER* timer);
