// The waits of an instrument's stream that a stop of the run cuts short: a wait is made of slices
// of at most STOP_POLL_MS, and whether the run was stopped is asked after each, so a stop is
// honoured well within a second however long the wait.
#pragma once

#include <functional>

class CCyUSBEndPoint;
struct CY_TRANSFER;

inline constexpr int STOP_POLL_MS = 250;

// `gone`: the device had left before the transfer could begin, so nothing will complete it.
enum class WAIT_END { done, timed_out, stopped, gone };

// Calls `slice` (milliseconds) for slices that add up to `total_ms` until one returns true (done);
// after each slice that did not, asks `stop` (when set), and ends stopped when it says yes.
WAIT_END wait_in_slices(int total_ms, const std::function<bool(int)>& slice, const std::function<bool()>& stop);

// Waits in slices for a transfer on an endpoint. A transfer whose begin was refused because the
// device had left ends `gone` at once: it is not waited for, and `stop` is not asked.
WAIT_END wait_for_transfer(CCyUSBEndPoint& endpoint, CY_TRANSFER* transfer, int total_ms,
                           const std::function<bool()>& stop);

// Whether a transfer of a stream found its device gone: its begin was refused so, or it has
// already ended so. Never waits, so a reader held up elsewhere may ask it to learn that the
// stream it waits to read on has ended.
bool transfer_found_device_gone(CCyUSBEndPoint& endpoint, CY_TRANSFER* transfer);
