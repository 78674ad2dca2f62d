// The environment variables that start-up reads once, before anything else. VARNEX_DEBUG,
// VARNEX_DEBUGPORT and DEBUG_UCON belong to the debug console (core/debug_console.h),
// ANSICOLOR and ANSICON to the console text (core/reporting.h).
#pragma once

#include <string>

struct STARTUP_ENVIRONMENT {
    bool dev_mode = false;           // VARNEX_DEV set and not starting with '0'
    bool log_file_enabled = false;   // VARNEX_LOG set, even empty: its value is the log path
    std::string autorun_script;      // VARNEX_AUTORUN
};

// Reads the variables and sets the log path (VARNEX_LOG, else the state folder's log file).
STARTUP_ENVIRONMENT read_startup_environment();

// Development mode for a value of VARNEX_DEV (null when unset).
bool dev_mode_from(const char* value);
