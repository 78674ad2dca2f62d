// The noise views' traces: a noise trace drawn from the 10,000-point offset grid, the measurement
// floor as a filled area (or as points), and the spur marks.
#pragma once

#include <cstdint>

#include "platform/gfx/surface.h"
#include "render/views/axis_transforms.h"

class ARENA;
class SOURCE;
struct DISPLAY_TRACE;
struct NOISE_GROUP;
struct PLOT_STATE;
struct PLOT_TRACES;

// Lowest noise level a slot keeps as its display limit.
inline constexpr double LOWEST_SLOT_NOISE_LEVEL = -200;

// Widens the plot's dB range to hold a drawn level (to the multiple of 10 beyond it by 10 dB)
// and, under the slot's lock, the slot's noise display limits (never below -200 dB). Nothing
// unless both are given and the plot autoscales its noise axis.
void track_noise_range(PLOT_TRACES* traces, SOURCE* source, double level);

// Draws the grid values (DBL_MAX where empty) between the axis decades across the graph width,
// each point in its grid colour. columns, when given, gets the row drawn in each column.
void draw_noise_trace(PLOT_STATE* state, PLOT_TRACES* traces, SOURCE* source, unsigned style,
                      AXIS_TRANSFORM y_transform, const double* grid, const uint32_t* grid_colours, double* columns,
                      ARENA& arena);

// Draws the group's floor list and rewrites the visible floor buffer with the offset and level
// of every graph column it covers. A floor the slot flagged (count stored negated) is drawn as
// red points instead.
void draw_noise_points(PLOT_STATE* state, AXIS_TRANSFORM x_transform, AXIS_TRANSFORM y_transform,
                       const NOISE_GROUP& floor, PLOT_TRACES* traces, SOURCE* source, gfx::Argb colour, ARENA& arena,
                       DISPLAY_TRACE& visible_floor);

// Rewrites a display trace from the rows a drawer recorded per graph column (DBL_MAX where none):
// for each of the first columns (at most DISPLAY_TRACE_POINTS) its offset on the logarithmic X
// axis and the Y-axis value of its row taken back through value = scale x v + shift (DBL_MAX
// where the column holds no row); count = columns when any column held a row, else 0.
void store_column_trace(const double* rows, int columns, double scale, double shift, DISPLAY_TRACE& out);

// A vertical mark from the noise level under every shown spur to the spur's level (with the
// group's gain), while INI_mark_spurs is on. ctrl_tab_held: suppressed spurs are shown too.
void draw_spur_marks(PLOT_STATE* state, AXIS_TRANSFORM x_transform, AXIS_TRANSFORM y_transform,
                     PLOT_TRACES* traces, const NOISE_GROUP& group, gfx::Argb colour, bool ctrl_tab_held);

// Whether the graph labels the noise-integration limits with their frequencies: a valid graph
// of view P in overlay mode while an integrated-noise legend field is shown.
bool integration_limits_labelled(const PLOT_STATE* state, int view);

// The frequency of each integration limit inside the X decades, beside its line near the foot
// of the graph: the lower one to the left of its line, the upper one to the right.
void draw_integration_limit_labels(PLOT_STATE* state, AXIS_TRANSFORM x_transform);

// The plot's raw-channel traces (prepared while INI_show_raw_opts is on), one 1-pixel line per
// channel in the given colour, leaving out offsets of 0 Hz and below and bins without a value.
void draw_raw_channel_traces(PLOT_STATE* state, const PLOT_TRACES& traces, const NOISE_GROUP& group,
                             gfx::Argb colour, AXIS_TRANSFORM x_transform, AXIS_TRANSFORM y_transform, ARENA& arena);
