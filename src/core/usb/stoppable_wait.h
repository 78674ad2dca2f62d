// The waits of an instrument's stream that a stop of the run cuts short: a wait is made of slices
// of at most STOP_POLL_MS, and whether the run was stopped is asked after each, so a stop is
// honoured well within a second however long the wait.
#pragma once

#include <functional>

inline constexpr int STOP_POLL_MS = 250;

enum class WAIT_END { done, timed_out, stopped };

// Calls `slice` (milliseconds) for slices that add up to `total_ms` until one returns true (done);
// after each slice that did not, asks `stop` (when set), and ends stopped when it says yes.
WAIT_END wait_in_slices(int total_ms, const std::function<bool(int)>& slice, const std::function<bool()>& stop);
