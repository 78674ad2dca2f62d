// What the menus and keys ask of the acquisition plug-in host: loading the plug-ins, starting a
// driver, restarting the selected run; and what the shell installs for the host. Main thread.
#pragma once

#include "model/host/driver_calls.h"

// Installs drawing, message pumping and the file dialogs for the host.
void install_host_hooks();

// Loads the plug-ins of the program folder, and of its sim/ folder when VARNEX_SIM_DRIVER is set.
void load_drivers();
// False, with the plug-ins left loaded, when a run's thread still lives.
bool unload_drivers();

// Restarts the acquisition of the plot at a display position; keep leaves the old plot.
void retrigger_acquisition(int position, bool keep);
