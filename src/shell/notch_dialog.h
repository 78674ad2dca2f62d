// The notch filter dialog: centre frequency, Q and the range of the dominant-tone search, for
// one plot. Main thread.
#pragma once

class SOURCE;

// Runs the dialog over the plot; true when closed with "Apply filter" (the settings are stored).
bool run_notch_dialog(SOURCE& plot);
