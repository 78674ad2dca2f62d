// The rectangles of a frame: chart, graph, overlay and script console panes, the side-table
// columns and the graph's hit rectangle, from the frame size, the fonts and the view.
#pragma once

struct PLOT_STATE;

inline constexpr int GRAPH_HIT_MARGIN = 24;

// Height reserved below the chart for the legend table of the loaded plots.
int legend_height(int loaded);

// Lays out the panes for the view with the given frame flags and number of loaded plots. False
// when the chart or the graph would be narrower or lower than 10 pixels.
bool layout_frame(PLOT_STATE* ps, int view, int flags, int loaded);
