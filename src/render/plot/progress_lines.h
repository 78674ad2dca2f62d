// The text boxes laid over the graph at the end of a frame: the imaginary-spectrum reminder, the
// names of the limit masks in use, the cursor readout, one progress line per plot with work in
// progress, the status hints and the script console.
#pragma once

struct PLOT_STATE;
class SOURCE;

inline constexpr int PROGRESS_LINE_PITCH = 26;
inline constexpr int PROGRESS_TEXT_SIZE = 64;

// The progress text of one slot in a view (nothing when the slot has no work in progress) and
// whether its box is drawn white this instant instead of in the trace colour. The caller holds
// the slot's lock.
bool progress_line_text(SOURCE& source, int view, char* text, int size, bool* white_box);

// One boxed line per plot with work in progress, from (x, y) on overlay_pane downward (a
// negative x right-aligns the boxes at -x); returns the y below the last line.
int draw_progress_lines(PLOT_STATE* ps, int x, int y);

// Draws the overlays of the frame flags and returns the y of the next free line at the graph's
// top left. top is overlay_top, the y below the tables at the graph's top left.
int draw_overlay_lines(PLOT_STATE* ps, int top, int flags);
