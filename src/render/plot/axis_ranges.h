// The axis ranges of the graph: recomputed every frame from the plots' prepared extents, the
// selected limit masks, the zoom and the Y latch, with a hysteresis that keeps a live deviation
// view from flickering between decades. The ends themselves (axis_x_lo_decade .. axis_y_max)
// live beside the transforms that read them (render/views/axis_transforms.h). Main thread only.
#pragma once

#include "model/deviation_autoscale_hold.h"

struct LIMIT_LINE;
struct PLOT_STATE;

// The time span of a phase/frequency view before rounding: the zoom span or the data span.
extern double shown_x_min;
extern double shown_x_max;
// The smallest sample interval among the plots with a phase/frequency or deviation trace.
extern double min_sample_interval;
// Y decades of the previous frame; the frame renderer writes them, with last_graph_view
// (model/deviation_autoscale_hold.h), at the end of each frame.
extern int prev_y_lo_decade;
extern int prev_y_hi_decade;

// Recomputes the axis state for the view INI_measurement. capture: the second call of a frame,
// which may copy the automatic Y range into a phase/frequency zoom.
void autorange_axes(PLOT_STATE* state, bool capture);

// Widens the axes to hold a limit mask's line for the view: decades on logarithmic axes, ends
// on the linear Y ranges. autorange_axes applies it to the line of every selected mask.
void widen_axes_for_mask_line(const LIMIT_LINE& line, int view);

// Keeps a zoom on a linear-X view at least five sample intervals wide.
void apply_min_zoom_span(PLOT_STATE* state);

// The smallest multiple of a tenth of the value's decade that is not below it (3,456 -> 3,500,
// 0.3 -> 0.3); 0 for values that are not positive.
double round_up_axis_end(double value);

// The narrowest of +-10^k, +-10^k / 2 and +-10^k / 4 that holds lo .. hi, 10^k the decade above
// the larger magnitude. A range of zero magnitude (or not finite) is left alone.
void symmetric_axis_range(double& lo, double& hi);
