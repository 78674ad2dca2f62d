// The measurements kept when the program ends without a question (SIGTERM, nobody to answer it):
// every plot that holds unsaved points is saved to a new .VXM file of its own in Recovered/ of the
// settings folder, and the next start names that folder once.
#pragma once

#include <string>

// Recovered/ in the settings folder, ending in '/'.
std::string recovery_folder();

// Saves every plot that holds unsaved points as a new file in the recovery folder (made with mode
// 0700 when missing), named from the date, the time and the plot's name so that it never replaces
// an earlier file, and prints each path; the plot then names that file, as after File -> Save.
// Leaves a note that makes the next start name the folder. False when a plot could not be saved,
// which is reported with its reason. Main thread, after the runs have stopped.
bool save_plots_for_recovery();

// Names the recovery folder on the status line when the last end saved plots there that no start
// has named yet.
void announce_recovered_plots();
