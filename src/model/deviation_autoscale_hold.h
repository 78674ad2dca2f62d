// The autoscale hold of the deviation graph: the renderer keeps a live deviation view's Y decades
// when the opposite change of them is recent, so the axis does not flicker between decades. The
// measurement slots expire the hold whenever their statistics are reset, recomputed or re-ranged,
// so the next frame takes the new decades at once. The renderer writes the previous view at the
// end of each frame; a slot may expire the hold from its refresh thread, hence the atomics.
#pragma once

#include <atomic>

// View letter of the previous frame (0 when it had no data or the hold was expired).
extern std::atomic<int> last_graph_view;
// Seconds of the axis clock at which a narrowing or a widening of the deviation-view Y decades
// was last accepted.
extern std::atomic<double> t_last_narrowing;
extern std::atomic<double> t_last_widening;

// The clock of the hold in seconds: the host timer unless a test installs another (null puts
// the host timer back). Returns the previous one.
using AXIS_CLOCK = double (*)();
AXIS_CLOCK set_axis_clock(AXIS_CLOCK clock);
double axis_clock_now();

// A narrowing must wait this long after the last widening, and the reverse.
inline constexpr double AXIS_HYSTERESIS_S = 5.0;

// Forgets the previous frame's view and dates both marks five seconds back, so the next change
// of the Y decades is taken at once.
void expire_axis_hysteresis();
