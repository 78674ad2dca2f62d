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

// Opens a file or address with xdg-open, as the user's desktop would. Returns 0 or errno. When
// the opener ends in failure (no program for the file, no desktop to show it on), `failed` is
// called with its exit status, on the thread that collects it.
int open_document(const char* path, std::function<void(int exit_status)> failed = {});
