// The limit masks on the graph: the line of each of the five selected-mask slots for the current
// view, drawn in the slot's colour, and every drawn plot measured against it. The smallest
// distance between a plot and a line (its margin) decides "Pass" (>= 0) or "Fail"; margin and
// verdict go as short texts into the plot's render block for the legend ('u' + slot first, the
// legend's key to the slot colour) and as numbers into the plot's slot, where scripts read them.
#pragma once

#include "model/limit_masks.h"

// The five selected-mask slots: INI_selected_mask, INI_selected_mask_1 .. INI_selected_mask_4.
extern MASK_SLOT_NAMES selected_mask_names;

struct PLOT_STATE;
struct PLOT_TRACES;
class SOURCE;
class ARENA;

// The slot's line for the current view (INI_measurement), or null: none in the phase and
// frequency views while zoomed or averaged, none when the slot names no known mask. xdev lets a
// cross-ADEV line stand for view 'a'.
const LIMIT_LINE* mask_line_for_view(const PLOT_STATE* ps, int slot, bool xdev);
// The slot (clamped to 0 .. 4) names a mask with a line for the view (xDEV lines allowed).
bool mask_slot_shown(const PLOT_STATE* ps, int slot);
int masks_shown_count(const PLOT_STATE* ps);

// Draws the line of every slot that has one for the view, in slot order, on graph_pane.
void draw_mask_lines(const PLOT_STATE* ps);

// How a margin is written into the legend texts.
enum MASK_MARGIN_FORM {
  MARGIN_FREQUENCY,   // "%c%+0.2lE" (view f)
  MARGIN_PHASE,       // "%c%+0.2lEs" (views p and w)
  MARGIN_DEVIATION,   // "%c%+.2lE"
  MARGIN_NOISE,       // "%c%+0.1lf dB"
};

// Writes the slot's margin and verdict texts into the block: "%cNA" for both when the margin is
// DBL_MAX (no line or nothing covered), else the margin in its form and "%cPass" (margin >= 0)
// or "%cFail"; a real margin is also stored in the slot with its valid flag.
void write_mask_result(PLOT_TRACES& traces, SOURCE* source, int slot, double margin, MASK_MARGIN_FORM form);

// Margins of one plot against a line, DBL_MAX when no point is covered.
// The per-column minimum and maximum of a phase or frequency trace, each column at the time of
// its pixel.
double linear_columns_margin(const LIMIT_LINE& line, const double* col_min, const double* col_max, int columns);
// A deviation trace, each point with its predecessor.
double deviation_trace_margin(const LIMIT_LINE& line, const double* tau, const double* sigma, int count);
// A noise grid of NOISE_IBUFF_SIZE levels in dB (DBL_MAX where empty), grid index g at the offset
// 10^(0.0012 g - 4).
double noise_grid_margin(const LIMIT_LINE& line, const double* grid);

// The verdicts of one drawn plot in a deviation view or a noise view, written for all five slots.
// (The phase and frequency views judge while they draw their envelopes.)
void judge_deviation_plot(const PLOT_STATE* ps, PLOT_TRACES& traces, SOURCE* source, const double* tau,
                          const double* sigma, int count, bool xdev);
void judge_noise_plot(const PLOT_STATE* ps, PLOT_TRACES& traces, SOURCE* source, const double* grid);
