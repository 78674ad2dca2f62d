// Boxed labels over the graph: the primitive every overlay line shares, the readout of the value
// under the mouse pointer (or the size of the dragged rectangle or selection), and the hints of
// the right button and the Y latch. Main thread, inside a frame.
#pragma once

#include <cstdint>

struct PLOT_STATE;
struct KWL_PANE;

inline constexpr int LABEL_ROW_STEP = 26;   // pixels from one boxed line to the next

// One boxed text line (at most 511 characters) on the pane in main_font, white on the box
// colour inside a frame. The box starts at x, or ends at -x when x is negative. width: the text
// width in pixels, or -1 to measure the text. Returns the box's width.
int draw_label_printf(PLOT_STATE* ps, const KWL_PANE& pane, int x, int y, uint32_t box_colour, int width,
                      const char* fmt, ...) __attribute__((format(printf, 7, 8)));

// The readout at row y of overlay_pane for the pointer at (mouse_x, mouse_y) in client
// coordinates; returns y + LABEL_ROW_STEP, or y when nothing is drawn (no readout chosen, the
// window inactive, no graph, no selected plot, or the pointer outside graph_pane).
int draw_cursor_readout(PLOT_STATE* ps, int y, int mouse_x, int mouse_y);

// The hint boxes at (x, y): how the right button ends the current gesture, and the Y latch
// reminder. Returns y advanced by LABEL_ROW_STEP per box.
int draw_status_hints(PLOT_STATE* ps, int x, int y);

// The slot index of the plot at display position INI_selected_source, -1 when none.
int selected_plot_slot(const PLOT_STATE* ps);
