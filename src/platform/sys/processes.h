// Starting other programs with posix_spawn, and opening documents with the desktop's opener.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Starts the program (searched in PATH) with the arguments (argv[0] included) and no
// descriptors beyond standard input, output and error. With wait, waits for its end and
// stores its exit status (128 + signal when killed); without, a background thread collects
// the program when it ends. Returns 0 or the errno value (also when the program is missing).
int spawn_process(const std::vector<std::string>& argv, bool wait, int* exit_status);

// The desktop's opener, found in PATH.
inline constexpr const char* DOCUMENT_OPENER = "xdg-open";

// Opens a file or address with the desktop's opener, as the user's desktop would. Returns 0 or
// errno, ENOENT when PATH holds no opener. When the opener ends, `ended` is called with its exit
// status (not 0: no program for the file, no desktop to show it on), on the thread that collects it.
int open_document(const char* path, std::function<void(int exit_status)> ended = {});

// Why open_document could not start the opener, for a message "Cannot open <path>: <reason>":
// that the opener is not installed, or the system's text for the error.
std::string open_failure_reason(int error);

// Why an opener that started did not open the path, from its exit status, for the same message:
// "the desktop's opener xdg-open failed (exit status <status>)", or the signal that ended it.
std::string opener_exit_reason(int exit_status);
