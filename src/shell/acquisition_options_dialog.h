// The "Acquisition options" dialog: the acquisition delay, the autosave interval and, in debug
// or development mode, the four auxiliary channel rows.
#pragma once

// Runs the dialog modally over the main window: 1 after OK, 0 after Cancel.
int acquisition_options_dialog();
