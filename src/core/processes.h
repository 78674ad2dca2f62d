// Starting other programs and opening documents beside the program.
#pragma once

#include "core/reporting.h"

#include <cstdint>
#include <functional>

// Prints "Win32Exec(%s)\n" to standard output and starts the command line (program searched
// in PATH, arguments split as by split_command_line, no descriptors inherited beyond the
// standard three). With wait, waits for the program to end. Linux has no input-idle state and
// no minimised start, so idle_wait_ms and minimised have no effect here. Returns true when the
// program was started (a missing program is false, reported at the debug level).
bool win32_exec(const char* command_line, bool wait, int idle_wait_ms, bool minimised);

// Opens the file or address with the desktop's opener, nothing waiting for the opener. Returns 0,
// or the errno value when the opener could not start. An opener that starts and then fails (no
// program for the file, no desktop to show it on) calls failed on the GUI thread with its exit
// status, once the opener has ended (without a GUI thread, as when it has shut down, nothing).
int open_on_desktop(const char* path, std::function<void(int exit_status)> failed);

// Opens the file or address with the desktop's opener; an opener that could not start, or that
// failed later, is reported through warning (the program's warning level, or a plug-in's host
// service for it) with the path and the reason.
void shell_open(const char* path, void (*warning)(const char* fmt, ...) = VX_warning_printf);

// The clock, sleep and event pump of a watch on the GUI thread; tests install their own.
struct WATCH_TIMING {
    int64_t (*now_us)();
    void (*sleep_ms)(int ms);
    void (*pump)();   // handles the window's pending events
};

// Opens the file or address with the desktop's opener and watches the opener, pumping the
// window's events between looks, until it ends, grace_us pass on the timing's clock, or stop()
// is true. False when the opener could not start or ended in failure within the watch, reported
// through report as shell_open reports it; true when it ended with status 0 or still runs (a
// program it started, such as a browser, may keep it).
bool open_and_watch(const char* path, int64_t grace_us, const WATCH_TIMING& timing, bool (*stop)(),
                    void (*report)(const char* fmt, ...));

// Opens the file named like the running program with the marker and all after it replaced by
// file_name (see path_beside_program) with shell_open.
void shell_open_beside_program(const char* file_name, const char* marker);
