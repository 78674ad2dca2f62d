// Starting other programs and opening documents beside the program.
#pragma once

// Prints "Win32Exec(%s)\n" to standard output and starts the command line (program searched
// in PATH, arguments split as by split_command_line, no descriptors inherited beyond the
// standard three). With wait, waits for the program to end. Linux has no input-idle state and
// no minimised start, so idle_wait_ms and minimised have no effect here. Returns true when the
// program was started (a missing program is false, reported at the debug level).
bool win32_exec(const char* command_line, bool wait, int idle_wait_ms, bool minimised);

// Opens the file or address with the desktop's opener; a failure to start the opener is
// reported as a warning.
void shell_open(const char* path);

// Opens the file named like the running program with the marker and all after it replaced by
// file_name (see path_beside_program) with the desktop's opener; a failure to start the
// opener is reported as a warning.
void shell_open_beside_program(const char* file_name, const char* marker);
