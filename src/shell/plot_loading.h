// Loading measurement files named on the command line or kept from the last run. Each load
// runs on a loader thread of its own; failures are reported by the loader. Main thread.
#pragma once

#include "model/vxm_loader.h"

#include <string>
#include <vector>

// A name holding '*' or '?' is a pattern of file names.
bool is_file_pattern(const std::string& name);

// Starts loading the file; for a pattern every matching file of its folder (the text before
// its last '/', the current folder without one) is loaded. The loads report within the group.
void load_measurement_file(const std::string& name, const LOAD_REPORTS& reports);

// Handles the command line (dispatch_command_line); its measurement files load as one report
// group, so each file's warning is told and the status line keeps the most serious.
void load_command_line(const std::vector<std::string>& tokens, std::string& autorun_script);

// The files of the plots that were open at the last exit ("VXM_source" entries of the
// settings), in display order, whole at any length; start-up loads them when the command line
// is empty.
std::vector<std::string> saved_plot_paths();
// Makes the loaded plots' paths the source of the settings file's plot list; start-up calls it.
void install_plot_path_source();
