// The graph of the current view, composed from the plots prepared for the frame: background and
// frame, axis title, averaging-window line, measurement floors, per-pixel envelopes with their
// mask verdicts, grid, side columns, limit masks, traces, side and noise tables, and an
// explanation line per plot when there is nothing to draw. Main thread, inside render_frame.
#pragma once

class ARENA;
struct PLOT_STATE;

void draw_graph(PLOT_STATE* ps, ARENA& arena);

// The stored selection with the two pens of the drag path: a line in the noise views, the four
// edges of the rectangle elsewhere.
void draw_stored_selection(PLOT_STATE* ps);

// The rectangle being dragged, clamped to the graph, with the same pens: in the noise views a line
// from the press point to the pointer while it selects, otherwise the four edges.
void draw_drag_rectangle(PLOT_STATE* ps);

// The axis title of a view letter and the frame's state without the coloured or piecewise
// parts: base text and suffix. Empty for a letter without a title.
void graph_title_text(const PLOT_STATE* ps, int view, char* text, int size);
