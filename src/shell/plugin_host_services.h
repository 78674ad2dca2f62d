// What the menus and keys ask of the acquisition plug-in host: loading the plug-ins, starting a
// driver, restarting the selected run and the acquisition options.
#pragma once

struct DRIVER_RECORD;

void load_drivers();
void unload_drivers();
// Starts an acquisition with the driver; nothing for a null record.
void invoke_driver(DRIVER_RECORD* driver, unsigned low_flags);
// Restarts the run of the plot at the display position, keeping its data when keep is set.
void retrigger_acquisition(int position, bool keep);
// The acquisition options dialog over the main window.
void acquisition_options_dialog();
