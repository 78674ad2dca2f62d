// Script events: the acquisition events of the plots bound to scripts, delivered by the main
// loop, and EventTimer, delivered by the frame timer on ticks that draw. Main thread only.
#pragma once

#include <cstdint>

// The clock and sleep of the script functions and timers; tests install their own.
struct SCRIPT_TIMING {
    int64_t (*now_us)();          // the host timer's elapsed microseconds
    void (*sleep_ms)(int64_t ms);   // may wake early when the program is asked to close
};
extern SCRIPT_TIMING script_timing;

// Sleeps ms on the script clock, a close request waking it; while a close request waits for the
// scripts on the stack it sleeps no further than the moment their time to let it go ends
// (close_hold_left_us). False when that moment came first: the caller returns at once, and the
// scripts are stopped as its function returns.
bool sleep_unless_close_held(int64_t ms);

// Turns the plots' pending event words into EventAcqSetup, EventAcqTriggered and EventAcqDone
// calls of the scripts that started the runs.
void dispatch_script_events();
// EventTimer for every script whose timer is due at tick_us; draw_start_us is the timer value
// taken just before the frame was drawn.
void deliver_script_timer_events(int64_t tick_us, int64_t draw_start_us);
