// The "Acquisition options" dialog: the acquisition delay, the autosave interval and, in debug
// or development mode, the four auxiliary channel rows.
#pragma once

// Control IDs of the dialog besides the auxiliary rows and the help band.
inline constexpr int ACQ_DELAY_ID = 1671;
inline constexpr int ACQ_AUTOSAVE_ID = 1672;
inline constexpr int ACQ_RESTORE_DEFAULTS_ID = 1301;

// Runs the dialog modally over the main window: 1 after OK, 0 after Cancel.
int acquisition_options_dialog();
