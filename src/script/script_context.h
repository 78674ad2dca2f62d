// Inside the engine: the isolate, each slot's context and its call bookkeeping, entering a
// script's JavaScript, and reporting what a script threw.
#pragma once

#include "script/v8_version.h"

#include <cstdint>
#include <string>

struct SCRIPT_SLOT;

// The persistent context of one script (SCRIPT_SLOT::context).
struct SCRIPT_CONTEXT {
    v8::Global<v8::Context> context;
};

// The embedder-data index of a context that holds its slot.
inline constexpr int SLOT_DATA_INDEX = 1;

// Call bookkeeping of one slot.
struct SLOT_CALLS {
    int depth = 0;               // the slot's JavaScript entries on the stack
    bool stopped = false;        // its JavaScript is terminated and its script functions do nothing
    bool stopped_for_close = false;  // stopped so that a close request could reach the main loop
    bool release_pending = false;  // free the slot when its outermost call returns
    std::string stop_report;     // the watchdog's report, made when the termination is caught
};

v8::Isolate* script_isolate();
SLOT_CALLS& slot_calls(const SCRIPT_SLOT& slot);
// The slot of the calling context; a context without one is an internal consistency failure.
SCRIPT_SLOT& calling_slot(v8::Isolate* isolate);
v8::Local<v8::Context> slot_context(v8::Isolate* isolate, const SCRIPT_SLOT& slot);
// Terminates the running JavaScript; the termination is cancelled when the stopped calls have
// returned.
void terminate_script_execution();

// How long a close request may wait, on the program's monotonic clock, while script calls on the
// stack keep the main loop from taking it. An end that nobody is asked about (SIGTERM) waits not
// at all.
inline constexpr int64_t CLOSE_HOLD_LIMIT_US = 1'000'000;
// How long the pending close request may still wait for the scripts on the stack, its wait
// counted from the first look at it under script calls; INT64_MAX while none waits or no script
// runs, 0 or less once the limit has passed.
int64_t close_hold_left_us();
// Called as each script function returns, and by the watchdog's interrupt of JavaScript that
// calls none: once the pending close request has waited the limit (close_hold_left_us), every
// script on the stack is stopped as the watchdog stops one that runs too long, so that the
// request reaches the main loop. Unlike that stop, it leaves every run going: the runs end with
// the program, or, when the program stays, with the release of the scripts stopped for it
// (release_scripts_stopped_for_close).
void stop_scripts_holding_a_close();

// One entry from the program into a slot's JavaScript (file, event or timer call). Counts the
// slot's depth and tells the watchdog that JavaScript runs. A pending termination (of stopped
// JavaScript below) is held off while the entry runs; on leaving, it is renewed when stopped
// JavaScript lies below and cancelled otherwise, and a pending release of the slot whose
// outermost entry this was is completed.
class SCRIPT_ENTRY {
public:
    explicit SCRIPT_ENTRY(SCRIPT_SLOT& slot);
    ~SCRIPT_ENTRY();
    SCRIPT_ENTRY(const SCRIPT_ENTRY&) = delete;
    SCRIPT_ENTRY& operator=(const SCRIPT_ENTRY&) = delete;

private:
    SCRIPT_SLOT& slot;
};

// One script function's run: the watchdog does not count time spent in it.
class NATIVE_CALL {
public:
    NATIVE_CALL();
    ~NATIVE_CALL();
    NATIVE_CALL(const NATIVE_CALL&) = delete;
    NATIVE_CALL& operator=(const NATIVE_CALL&) = delete;
};

// Reports a caught exception once per slot ("%s %d: %s"), marks the slot terminated and stops
// every running acquisition. A termination reports only the watchdog's text, when it made one.
void report_script_exception(SCRIPT_SLOT& slot, v8::TryCatch& caught);

// Calls the named global function of the slot with the global object as receiver. Nothing is
// called when the name is undefined; unless quiet that is reported. Empty on a throw (reported)
// or when nothing was called. A stopped or free slot is not called.
v8::MaybeLocal<v8::Value> call_script_function(SCRIPT_SLOT& slot, const char* name, int argc,
                                               v8::Local<v8::Value>* argv, bool quiet);
bool script_has_function(SCRIPT_SLOT& slot, const char* name);

// The value as UTF-8 text; false when it cannot be converted.
bool value_text(v8::Isolate* isolate, v8::Local<v8::Value> value, std::string& text);

// Frees the slot's context (completing a release).
void dispose_slot_context(SCRIPT_SLOT& slot);
// Builds a new context whose global object holds the 133 script functions.
SCRIPT_CONTEXT* build_script_globals(v8::Isolate* isolate);
