// The one polyline drawer of the graph's traces: pen style from the trace style word, a dense
// trace reduced to at most two points per pixel column, a sparse one interpolated over every
// column, and the drawn row of each column recorded for the readout and the exports. Traces too
// long to draw point by point are drawn as their per-column envelope by the graph composition.
#pragma once

#include <cstdint>

#include "platform/gfx/surface.h"
#include "render/views/axis_transforms.h"

class ARENA;
struct PLOT_STATE;

// Traces of more points, or spanning more pixel columns, are not drawn point by point.
inline constexpr int MAX_POLYLINE_POINTS = 100000;

// 1.8 pixels with STYLE_HEAVY, else 1.3 with STYLE_MEDIUM, else 1.0 (style bits: plot_state.h).
float trace_pen_width(unsigned style);

// Two 1-pixel lines crossing at (x, y), 5 pixels each way, on graph_pane.
void draw_x_mark(PLOT_STATE* state, int x, int y, gfx::Argb colour);

// Draws count points through the transforms (a null transform takes the value itself) on
// graph_pane. columns, when given, holds one double per graph column and gets the row drawn in
// each column the trace crosses (nothing is written outside 0 .. graph_width - 1). Scratch
// arrays come from the arena; when it runs out nothing is drawn.
void draw_trace_polyline(PLOT_STATE* state, float width, unsigned style, gfx::Argb colour, AXIS_TRANSFORM x_transform,
                         AXIS_TRANSFORM y_transform, const double* x, const double* y, int count, double* columns,
                         ARENA& arena);

// Every column between two consecutive points of a drawn polyline gets the row on the straight
// line between them, and the column after the last point the last row; columns outside
// 0 .. graph_width - 1 are never written.
void fill_polyline_columns(const gfx::Point* points, int count, double* columns);

// draw_trace_polyline with the pen width of the style word.
void draw_plot_traces(PLOT_STATE* state, unsigned style, gfx::Argb colour, AXIS_TRANSFORM x_transform,
                      AXIS_TRANSFORM y_transform, const double* x, const double* y, int count, double* columns,
                      ARENA& arena);

// Copies the n points (px, py) to (qx, qy) without every point whose px does not exceed the one
// kept before it, so that the abscissae ascend strictly; qx and qy may be px and py themselves.
// Returns the points kept.
int strictly_ascending_points(const double* px, const double* py, int n, double* qx, double* qy);

// Rows at the queries xs[0 .. m - 1] (ascending) of the default interpolator through the n
// points (px, py): a local cubic whose slopes blend the neighbouring secants, without
// overshoot between monotone points. Points whose px equals the previous kept one are skipped.
// With fewer than two distinct points every query gets the first py; n < 1 leaves ys alone.
// Scratch from the arena; false when it runs out.
bool interpolate_rows(const double* px, const double* py, int n, const double* xs, double* ys, int m, ARENA& arena);
