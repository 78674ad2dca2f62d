// Loading the acquisition plug-ins (*.vxl) at start-up and unloading them at exit. Main thread.
#pragma once

#include "vxl/vxl.h"

// Empties the registry, loads every plug-in of each folder (in name order), lets each register
// its drivers, then orders the menu list. A folder may be null.
void load_drivers_from(const char* const* folders, int n_folders, const APP_FOLDERS* app_folders,
                       VXL_USTIMER* timer);

// Waits up to 3 s for run threads the host gave up on to end, then calls each loaded module's
// shut-down entry once and closes it. False, with every module left loaded and not shut down,
// when a run's thread still lives: it may still run a module's code and use its data.
bool unload_plugin_modules();
