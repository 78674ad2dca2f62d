// The averaging-window dialog: one number of seconds, or a service word (the menu logo's modes
// and development mode). Main thread.
#pragma once

// Runs the dialog; true when closed with OK.
bool run_averaging_window_dialog();
