// The program's command line: measurement files to load, wildcards, and a start-up script
// with its parameters. The system hands over the arguments already split and unquoted, so
// each argument is one token, blanks and all.
#pragma once

#include "core/kv_store.h"

#include <functional>
#include <string>
#include <vector>

struct COMMAND_LINE_ACTIONS {
    // Starts loading one measurement file.
    std::function<void(const std::string& path)> load_file;
    // Starts loading every file of the folder (empty: the current folder) matching the pattern.
    std::function<void(const std::string& folder, const std::string& pattern)> load_matching;
};

// The actions of the running program: the .VXM loader.
COMMAND_LINE_ACTIONS vxm_loader_actions();

// Handles the tokens in order; an empty token ends the command line. While startup_script is
// set every token is one of its script_parameters. Otherwise a token with '*' or '?' is a
// wildcard, split at its last '/' into folder and pattern; a token that contains ".js" (in any
// case) names the start-up script and clears autorun_script; any other token is a measurement
// file.
void dispatch_command_line(const std::vector<std::string>& tokens, std::string& autorun_script,
                           const COMMAND_LINE_ACTIONS& actions);

// The files that were open at the last exit: the "VXM_source" values in entry order, whole.
std::vector<std::string> files_of_last_run(const KVSTORE<KVAL>& settings);
