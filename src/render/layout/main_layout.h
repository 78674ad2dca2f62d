// The objects whose size follows the main window's client size or the chosen font size: the
// off-screen surfaces of the frame with their seven panes, the saved-frame surface used while a
// zoom rectangle is dragged, the four text fonts with their metrics, and the text colours.
// Every layout replaces all of them, so pointers to panes and fonts must be read afresh after
// any call that may lay out the window. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "render/pane_drawing.h"

inline constexpr int MIN_CLIENT_WIDTH = 640;
inline constexpr int MIN_CLIENT_HEIGHT = 400;

// The font sizes in points that the font setting steps through.
inline constexpr int FONT_SIZE_COUNT = 9;
inline constexpr float font_size_table[FONT_SIZE_COUNT] = {6, 7, 8, 9, 10, 11, 12, 13, 14};

// The client size, at least MIN_CLIENT_WIDTH x MIN_CLIENT_HEIGHT; every surface and pane has
// this size (the parts outside a smaller window are drawn but never seen).
extern int client_width;
extern int client_height;

// frame_window is the off-screen surface of the whole client area; the panes on it, in order:
// main_pane     the whole client area, cleared at the start of a frame and shown at its end
// chart_pane    the chart box: the graph with its axis labels
// graph_pane    the data area inside the chart box, read by the axis transforms
// console_pane  the box of a script's console overlay
// console_text_pane  the text area inside console_pane
// overlay_pane  tables, cursor readout, hints and progress lines over the chart
// export_pane   the whole client area, never moved: image files, clipboard and printing read it
// The frame renderer moves the rectangles of the first six every frame.
extern std::unique_ptr<KWL_WINDOW> frame_window;
extern std::unique_ptr<KWL_PANE> main_pane;
extern std::unique_ptr<KWL_PANE> chart_pane;
extern std::unique_ptr<KWL_PANE> graph_pane;
extern std::unique_ptr<KWL_PANE> console_pane;
extern std::unique_ptr<KWL_PANE> console_text_pane;
extern std::unique_ptr<KWL_PANE> overlay_pane;
extern std::unique_ptr<KWL_PANE> export_pane;
// A second surface of the same size that holds a copy of the finished frame while a zoom
// rectangle is dragged.
extern std::unique_ptr<KWL_WINDOW> saved_frame_window;
extern std::unique_ptr<KWL_PANE> saved_frame_pane;

// The family of every text font ("Arial" unless start-up chooses another).
extern KWL_FONT_FAMILY app_font_family;

// Bold fonts: main_font at the chosen size, large_font four steps larger (at most 14 points),
// fixed_font always 10 points, small_font one step smaller (at least 9 points). The values
// ending in _px are the sizes in points as whole pixels at 96 dpi, the ones ending in _em_px the
// em sizes in pixels. Most distances of the frame are measured in main_font_px.
extern KWL_FONT main_font;
extern KWL_FONT large_font;
extern KWL_FONT fixed_font;
extern KWL_FONT small_font;
extern int main_font_px;
extern int main_font_em_px;
extern int large_font_px;
extern int large_font_em_px;
extern int fixed_font_em_px;
extern int small_font_px;
extern int small_font_em_px;
// The distance between text lines and between axis labels: main_font_em_px + 8.
extern int line_pitch;
extern int label_pitch;

// Text colours (0xAARRGGBB): every layout makes entry 0 opaque white and entry 1 opaque black,
// the colour of ordinary text; the other entries stay opaque black.
inline constexpr int TEXT_PALETTE_SIZE = 256;
extern std::array<uint32_t, TEXT_PALETTE_SIZE> text_palette;

// Lays the window out for the main window's client size and the font setting, and asks for a
// redraw: nothing of the old surfaces survives.
void layout_main_window();
// The same for a given client size.
void layout_main_window_for_client(int width, int height);

// Moves the font setting by steps table entries (stopping at 6 and 14 points), shows the new
// size on the status line and lays the window out again. From a size between two table entries
// the steps start at the larger one.
void font_size_step(int steps);
