// The script engine's life: one V8 platform and one isolate for the whole process, used on the
// main thread only, and the watchdog that stops a script whose JavaScript runs too long without
// calling a script function, that exhausts the script heap, or that keeps a close request from the
// main loop.
#pragma once

#include <cstddef>

struct SCRIPT_ENGINE_OPTIONS {
    double watchdog_seconds = 10;       // JavaScript running this long without a script call is stopped
    size_t heap_limit_bytes = 0;        // 0: V8's own limit
};

// Starts V8 and the watchdog; false (reported) when V8 cannot start. V8 starts once per process.
bool script_engine_start(const SCRIPT_ENGINE_OPTIONS& options = {});
// Frees every script context and V8. Does nothing while a script call is on the stack (a
// script function ended the program), leaving V8 to the process's end.
void script_engine_shutdown();
bool script_engine_running();
// V8's version text, "none" before start-up.
const char* script_engine_version();
// Runs V8's pending foreground tasks without waiting; called on every main-loop pass.
void pump_script_engine_tasks();
// The watchdog's limit in seconds.
void set_script_watchdog_limit(double seconds);
// Some script's JavaScript or script function is running (the call is on the stack).
bool script_call_on_stack();
