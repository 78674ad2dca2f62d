// The shell's side of the acquisition host: what it installs for the host, loading and
// unloading the plug-ins, and the retrigger commands. Main thread.
#pragma once

// Installs drawing, message pumping and the file dialogs for the host.
void install_host_hooks();

// Loads the plug-ins of the program folder, and of its sim/ folder when VARNEX_SIM_DRIVER is set.
void load_drivers();
void unload_drivers();

// Restarts the acquisition of the plot at a display position; keep leaves the old plot.
void retrigger_acquisition(int position, bool keep);
