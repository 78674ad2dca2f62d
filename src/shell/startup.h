// The life of the program: start-up in its fixed order, the main loop, the exit request and
// the final clean-up. Main thread only.
#pragma once

#include <string>
#include <vector>

// Runs the program with the arguments that follow the program name. Returns 0 when the window
// cannot be made; otherwise runs the main loop and returns exit_code when a script ended the
// program. Closing the window ends the process inside the window layer's exit callback. A run
// starts with no quit or exit code left by an earlier run in the process; when it returns, calls
// that other threads queue for the GUI thread are refused.
int varnex_main(const std::vector<std::string>& arguments);

// The exit request: asks about unsaved data (unless a script asked to quit), saves the
// settings and deletes the host's temporary files unless Shift is held, closes every plot and
// destroys the main window. 1 when the window was destroyed, 0 when the user cancelled or a
// plot could not be closed. An end asked for without a question (end_unasked) asks nothing:
// it stops the runs within seconds, keeps every plot with unsaved points in the recovery
// folder, saves the settings whatever the keys, and sets exit_code to 1 when a plot could not be
// kept or the settings could not be saved, saying why without a box; the process then ends with
// exit_code. A script's end (quit_requested) says why a save failed without a box as well, and
// turns its exit code 0 into 1.
int exit_application();

// Start-up's reading of varnex.ini and acqopts.ini from LOCDATA: true when there was a settings
// file to read. A line that the settings store refused is skipped, reading goes on, and every error
// text of the stores (a file that could not be read names itself and why) is returned in error,
// one a line (empty when none), held from the console for report_settings_error to tell once.
bool read_settings(std::string& error);
// Prints the settings error on the console and in the log, and shows it to the user in a box
// captioned "Error"; nothing for an empty text. Unattended (a start that runs a script), nobody may
// be there to answer a box: the error is a failure report instead, on the console, in the log and
// on the status line. Needs the window layer started.
void report_settings_error(const std::string& error, bool unattended);

// Releases the process-wide resources; runs at most once. Every run still going is stopped
// first; when a run's thread still lives after the stop's waits, nothing is released and the
// process ends at once with the status.
void final_cleanup(int status);

// The period of the frame timer in ms for a frame-rate setting: 1000 / fps rounded half away
// from zero, at least 5.
int frame_period_ms(double max_fps);
