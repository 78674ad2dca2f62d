// The axis state of the graph being drawn and the transforms between data values and pixel
// positions in the graph's data area. The frame renderer sets the state for each plot before it
// calls a transform; the transforms take only the value so that they can be handed to the chart
// layer as plain function pointers.
#pragma once

struct KWL_PANE;

// The pane whose rectangle the transforms read: graph_pane, the data area of the graph, set by
// every layout of the main window. W and H below are its last column and row counted from 0;
// while it is null both are 0.
extern const KWL_PANE* axis_pane;

// A logarithmic X axis runs from 10^axis_x_lo_decade at the left edge to 10^axis_x_hi_decade
// at the right; a logarithmic Y axis from 10^axis_y_hi_decade at the top to 10^axis_y_lo_decade
// at the bottom. The four doubles are the ends of linear axes.
extern int axis_x_lo_decade;
extern int axis_x_hi_decade;
extern int axis_y_hi_decade;
extern int axis_y_lo_decade;
extern double axis_x_min;
extern double axis_x_max;
extern double axis_y_min;
extern double axis_y_max;
// The width of the graph in pixels; pixel_to_log_x clamps mouse columns to it.
extern int graph_width;

using AXIS_TRANSFORM = double (*)(double value);

// Value to pixel, relative to the pane, with 0.5 added so that truncation rounds. Results are
// bounded to +-PIXEL_LIMIT, so that the caller's conversion to int is always defined: zero,
// negative values and NaN on a logarithmic axis lie that far left of or below the graph.
// A linear axis whose two ends are equal (or not finite) is widened around its value to a span
// of MIN_LINEAR_SPAN_FRACTION of it (MIN_LINEAR_SPAN when the value is 0), and a logarithmic
// axis whose two decades are equal spans one decade, so no transform divides by zero.
inline constexpr double PIXEL_LIMIT = 1e9;
inline constexpr double MIN_LINEAR_SPAN_FRACTION = 2e-6;
inline constexpr double MIN_LINEAR_SPAN = 2e-6;
// A linear axis as its start and its span, never of zero or non-finite span: the ends widened
// as the transforms widen them. The range finder uses it too, so the axis it stores and the
// axis the transforms draw are the same.
struct LINEAR_AXIS {
    double start;
    double span;
};
LINEAR_AXIS linear_axis(double min, double max);

double log_x_to_pixel(double value);
double log_y_to_pixel(double value);
double lin_x_to_pixel(double value);
double lin_y_to_pixel(double value);

// Pixel to value (no rounding term), the inverses of the transforms above.
double pixel_to_lin_x(double column);
double pixel_to_lin_y(double row);
double pixel_to_log_x_raw(double column);
double pixel_to_log_y(double row);
// As pixel_to_log_x_raw after clamping the column to 0 .. graph_width - 1.
double pixel_to_log_x(double column);
