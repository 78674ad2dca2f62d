// Drawing on panes: every call takes coordinates in the pane's own pixels, adds the pane's
// (x0, y0) and clips to the rectangle of the pane's clip parent (or the pane's own), then resets
// the clip, so that the renderer may move pane rectangles between calls. Pixel reads and writes
// address the window directly; on a window without a surface every call draws nothing. Also the
// fonts and text metrics of the renderer.
#pragma once

#include "render/panes.h"

#include <cstddef>
#include <string>

using KWL_FONT = gfx::Font;

struct KWL_FONT_FAMILY {
    std::string name;
};

// Pen width of the polyline flag 0x4, and the hatched pen of flag 0x2.
inline constexpr int POLYLINE_HATCHED = 0x2;
inline constexpr int POLYLINE_WIDE = 0x4;

// Text whose layout box starts two pixels above row y; nothing for an empty text or one longer
// than 2046 UTF-16 units.
void pane_draw_text(const KWL_PANE& pane, int x, int y, const KWL_FONT& font, const char* utf8, gfx::Argb colour);
void pane_draw_char(const KWL_PANE& pane, int x, int y, const KWL_FONT& font, char c, gfx::Argb colour);
// The same in the colour held by the second word of a colour record: a palette passes its
// entry 1, the text colour.
void pane_draw_text_entry(const KWL_PANE& pane, int x, int y, const KWL_FONT& font, const char* utf8,
                          const gfx::Argb* record);
void pane_draw_char_entry(const KWL_PANE& pane, int x, int y, const KWL_FONT& font, char c, const gfx::Argb* record);
// Text centred on (x0 + x + 1, y0 + y - 2) and turned clockwise by the angle about it; 270 reads
// bottom to top. no_clip skips the pane's clip.
void pane_draw_text_rotated(const KWL_PANE& pane, double x, double y, const KWL_FONT& font, const char* utf8,
                            gfx::Argb colour, double angle_degrees, bool no_clip);

// The window's size grip: three ridges across the lower right corner of the square of
// SIZE_GRIP_PX pixels whose top-left corner is (x, y - 2), the box that a glyph drawn with
// pane_draw_char at (x, y) in a font of that em size fills. Each ridge is a highlight line
// above two shadow lines.
inline constexpr int SIZE_GRIP_PX = 18;
void pane_draw_size_grip(const KWL_PANE& pane, int x, int y, gfx::Argb highlight, gfx::Argb shadow);

int pane_draw_line_pen(const KWL_PANE& pane, int xa, int ya, int xb, int yb, const gfx::Pen& pen);
int pane_draw_line(const KWL_PANE& pane, int xa, int ya, int xb, int yb, gfx::Argb colour);
// The points are offset in place for the call and restored afterwards.
void pane_draw_polyline_pen(const KWL_PANE& pane, gfx::Point* points, size_t count, const gfx::Pen& pen);
void pane_draw_polyline(const KWL_PANE& pane, gfx::Point* points, size_t count, gfx::Argb colour);
// A trace whose points carry their own colours: one polyline per run of equal colours, each run
// joined to the previous one by a segment in the previous run's colour. Flags POLYLINE_HATCHED
// and POLYLINE_WIDE (pen width 1.8).
void pane_draw_polyline_colors(const KWL_PANE& pane, int flags, gfx::Point* points, const gfx::Argb* colours,
                               size_t count);
// count + 1 points from the start to the end angle (radians, counter-clockwise, y upwards),
// repeated pixels dropped except the last.
void pane_draw_arc_pen(const KWL_PANE& pane, double centre_x, double centre_y, double radius, double start,
                       double end, int count, const gfx::Pen& pen);
void pane_draw_arc(const KWL_PANE& pane, double centre_x, double centre_y, double radius, double start, double end,
                   int count, gfx::Argb colour);

// Sets the clip rectangle to the colour, alpha included.
int pane_clear(const KWL_PANE& pane, gfx::Argb colour);
// Outline through columns xa and xb and rows ya and yb.
void pane_draw_rect(const KWL_PANE& pane, int xa, int ya, int xb, int yb, gfx::Argb colour);
void pane_draw_round_rect(const KWL_PANE& pane, int xa, int ya, int xb, int yb, int diameter, gfx::Argb colour);
// Fills columns xa to xb - 1 and rows ya to yb - 1.
void pane_fill_rect(const KWL_PANE& pane, int xa, int ya, int xb, int yb, gfx::Argb colour);
// Fills columns xa to xb and rows ya to yb with a vertical gradient.
void pane_fill_gradient(const KWL_PANE& pane, int xa, int ya, int xb, int yb, gfx::Argb top, gfx::Argb bottom);
void pane_fill_round_gradient(const KWL_PANE& pane, int xa, int ya, int xb, int yb, int diameter, gfx::Argb top,
                              gfx::Argb bottom);

// Window coordinates, without the pane's offset; opaque black when the pixel cannot be read.
gfx::Argb pane_get_pixel(const KWL_PANE& pane, int x, int y);
void pane_set_pixel(const KWL_PANE& pane, int x, int y, gfx::Argb colour);
// Copies the source pane's whole window onto the target's (of the same size), or onto the main
// window when the target's window has no surface; nothing when the source's window has none.
void pane_copy(const KWL_PANE& source, const KWL_PANE& target);

// A decimal number drawn a character at a time so that its digits stand in groups of three at a
// fixed pitch: the integer part ends at column x, then the point and at most `decimals` decimals,
// padded with '0' to a full group when pad is set. font_px is the font's pixel size.
void pane_draw_grouped_number(const KWL_PANE& pane, const KWL_FONT& font, int font_px, gfx::Argb colour,
                              const char* text, int x, int y, int decimals, bool pad);

KWL_FONT_FAMILY kwl_create_font_family(const char* utf8_name);
// style 0 regular, 1 bold; the size in points (at 96 pixels per inch, 4/3 pixels per point).
KWL_FONT kwl_create_font(const KWL_FONT_FAMILY& family, int style, float points);
// The measured width of boxed text + 0.5 - 4.0; with dashes every blank is measured as '-'.
double kwl_text_width(const KWL_FONT& font, const char* utf8, bool dashes);
int kwl_text_width_px(const char* utf8, const KWL_FONT& font, bool dashes);
double kwl_char_width(const KWL_FONT& font, char c);
int kwl_font_pixel_size(const KWL_FONT& font);
int kwl_font_em_pixels(const KWL_FONT& font);
int kwl_font_ascent_pixels(const KWL_FONT& font);
int kwl_font_descent_pixels(const KWL_FONT& font);
