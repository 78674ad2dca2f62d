// The program's command line: measurement files (or wildcards) to load, and a start-up script
// with its parameters. The system hands over the arguments already split and unquoted, so
// each argument is one token, blanks and all.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Handles the tokens in order. While startup_script is set every token, an empty one too, is one
// of its script_parameters. Otherwise an empty token names nothing and is passed over; a wildcard
// (a token with '*' or '?', even "*.js") is handed to load; a token that contains ".js" (in any
// case) names the start-up script and clears autorun_script; any other token is a measurement
// file handed to load.
void dispatch_command_line(const std::vector<std::string>& tokens, std::string& autorun_script,
                           const std::function<void(const std::string& name)>& load);
