// The numeric panels on the graph: the noise-marker and spur tables of the selected plot, stacked
// in the side-table column from overlay_top down; the integrated-noise traces of view P, each on
// a scale column of its own at the chart's right edge; and the table of the N-cornered hat's
// separated sources with their deviation at the spot tau.
#pragma once

struct PLOT_STATE;
struct PLOT_TRACES;
struct NOISE_GROUP;
struct DISPLAY_TRACE;
class ARENA;

#include <cstdint>

// A table with the group's spot noise at every noise marker, in offset order; the markers shown
// are written into the list. Returns the y below the table (y itself when nothing is drawn).
int draw_marker_table(PLOT_STATE* ps, const char* title, const NOISE_GROUP& group, uint32_t row_colour, int y,
                      DISPLAY_TRACE* markers_out);
// A table of the group's spurs that are not suppressed (all of them while Ctrl and Tab were held
// when the frame started). Returns the y below the table (y itself when nothing is drawn).
int draw_spur_table(PLOT_STATE* ps, const char* title, const NOISE_GROUP& group, uint32_t row_colour, int y);
// While the segment display is on for the plot: over each of its noise stages' span of the graph,
// from 3 main_font_px below the graph's top, a box with the stage's correlation count ("NCorr=")
// and the gain it gives, 10 log10(sqrt(count)) dB.
void draw_segment_boxes(PLOT_STATE* ps, const PLOT_TRACES& traces);
// The hat's sources with their deviation at the spot tau, in a box from y down; returns its bottom.
int draw_spot_xdev_table(PLOT_STATE* ps, int y);

// Whether Ctrl and Tab were both held when the frame started: suppressed spurs are listed too.
extern bool frame_ctrl_tab_held;
