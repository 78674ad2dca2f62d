// Start-up and shut-down of the DSP library, and the lock that serialises FFT planning.
#pragma once

#include <mutex>

extern "C" {

// The host and every plug-in call these in pairs; calls nest within a process. The last
// shut-down releases the transform planner's cached state once no plan is left.
void DSP_startup(void);
void DSP_shutdown(void);

}

namespace varnex::dsp {

// FFT planning and plan destruction are not thread-safe in the transform library: every
// planner call holds this lock. Executing a plan needs no lock.
std::mutex& planner_mutex();

// Live plan count, kept under planner_mutex(), so the last shut-down never frees planner
// state that a plan still uses.
void note_plan_created();
void note_plan_destroyed();

}
