// The run's thread and what it can be given in place of the system's: the power plan, the
// engine's clocks and pacing, and the keys that pause the packet loop.
#pragma once

#include "calvaro/engine/rf_process.h"

#include <atomic>
#include <memory>

// The power plan of a run: the profile active at its start (1 performance, 2 balanced, 3 power
// saver, 0 another, -1 unknown) and the hold taken for it, released when the run ends.
struct POWER_PLAN_HOLD {
    int active_profile = -1;
    std::shared_ptr<void> hold;
};

// Reads the active profile and, for "Power plan" 1 or 3, holds the performance or power-saver
// profile; 0 and 2 hold nothing.
POWER_PLAN_HOLD system_power_plan(int plan);
// The active profile as a power scheme: 1 performance, 2 balanced, 3 power saver, 0 another or
// none.
int active_power_scheme();
// Whether the power-profiles daemon answers: without it a power plan holds nothing.
bool power_profiles_answer();

// The clocks and random source of the runs' engines (empty members: the system's).
extern ENGINE_CLOCKS calvaro_engine_clocks;
// How the runs' engines meet full rings (unset: as the unit's stream allows).
extern ENGINE_PACING calvaro_engine_pacing;

// Set while Shift and Ctrl are both held (the program's window keeps it; any thread may read it).
// With "$status diags" on, the packet loop pauses while it is set.
extern const std::atomic<bool>* calvaro_pause_keys;

// The run's thread: connects, sets the board up, answers the setup phase, runs the engine over
// the instrument's stream and ends the run with its finish code. Always 1.
unsigned calvaro_acquisition_thread(void* context);
