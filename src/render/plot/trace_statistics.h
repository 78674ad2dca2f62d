// The owned render buffers of a plot's render block and the figures of the selected span of its
// linear trace.
#pragma once

struct PLOT_STATE;
struct PLOT_TRACES;

// Makes both owned buffers hold at least points doubles; they only grow. When memory runs out
// the warning "Insufficient memory to render trace data -- close one or more plots" is reported,
// both buffers are null with capacity 0, and the result is false.
bool grow_render_buffers(PLOT_TRACES* traces, int points);

// Sum and mean of the linear trace's values sx0 .. sx1.
void selection_sum_mean(PLOT_STATE* state, PLOT_TRACES* traces);
// Mean, half span and least-squares slope (per sample) of the same values; the slope is 0 when
// the range holds a single point.
void selection_slope(PLOT_STATE* state, PLOT_TRACES* traces);

// Index of x on the evenly spaced array x[0 .. n - 1]: the nearest index, halves away from zero.
// Outside the array, and for n = 0, -1 without clamp; with clamp the nearest end (0 for n = 0).
int uniform_grid_index(const double* x, int n, double value, bool clamp);
