// Drawing surfaces: off-screen images of 32-bit ARGB pixels (0xAARRGGBB) that take drawing calls
// in their own pixel coordinates, each call clipped to the surface's current clip rectangle.
// Two back-ends implement this interface: images painted by Qt (image_surface.h) and recordings
// that keep every call for the renderer's tests (recording_surface.h).
//
// Pixel geometry: integer coordinates name pixels. A 1-pixel line from (2, 2) to (5, 2) covers
// pixels 2 to 5; an outline of the rectangle {2, 2, 3, 3} runs through columns and rows 2 and 5;
// a fill of the same rectangle covers pixels 2 to 4. Colours blend by their alpha, except clear.
// Sizes are at 96 pixels per inch: a font of p points is 4p/3 pixels high.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gfx {

using Argb = uint32_t;

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Rect&) const = default;
};

struct Pen {
    Argb colour = 0xFF000000;
    float width = 1.0f;
    bool hatched = false;   // strokes with a hatch of the colour on a clear ground: a diagonal cross,
                            // or every other pixel with half_tone
    // Dashes: lengths of dash, gap, dash, gap in multiples of the width; all 0 for a solid line,
    // the last two 0 for a pattern of one dash and one gap.
    std::array<float, 4> dashes = {};
    float dash_offset = 0.0f;   // where in the pattern the line starts, in multiples of the width
    bool half_tone = false;
    bool operator==(const Pen&) const = default;
};

// A font by family name and size. A glyph that the family lacks is taken from DejaVu Sans, which
// holds the script and Greek letters of the axis titles (ℒ, ℳ, σ, τ); "Arial" is Liberation Sans.
struct Font {
    std::string family = "Arial";
    float point_size = 10.0f;
    bool bold = false;
    bool operator==(const Font&) const = default;
};

// How text is laid out. Boxed text has a margin of one sixth of the em size before and after it,
// drawn and measured alike; tight text has none and measures trailing blanks.
enum class TextLayout { boxed, tight };

struct TextExtent {
    double width = 0;
    double height = 0;   // the line spacing
};

struct FontMetrics {
    double em_px = 0;
    double ascent_px = 0;
    double descent_px = 0;
    double line_spacing_px = 0;
};

class Surface {
public:
    virtual ~Surface() = default;

    virtual int width() const = 0;
    virtual int height() const = 0;

    // Every drawing call is clipped to this rectangle until reset_clip (the whole surface).
    virtual void set_clip(const Rect& clip) = 0;
    virtual void reset_clip() = 0;
    // Antialiased lines, outlines and fills; off by default. Text is always antialiased.
    virtual void set_antialias(bool on) = 0;

    // Sets every pixel of the clip rectangle to the colour, alpha included, without blending.
    virtual void clear(Argb colour) = 0;
    virtual void draw_line(int xa, int ya, int xb, int yb, const Pen& pen) = 0;
    virtual void draw_polyline(const Point* points, size_t count, const Pen& pen) = 0;
    // Outlines with edges at x and x + width, y and y + height.
    virtual void draw_rect(const Rect& rect, const Pen& pen) = 0;
    // As draw_rect with corners rounded by quarter circles of the given diameter.
    virtual void draw_round_rect(const Rect& rect, int diameter, const Pen& pen) = 0;
    // Fills pixels x to x + width - 1 and y to y + height - 1.
    virtual void fill_rect(const Rect& rect, Argb colour) = 0;
    // Fills with a vertical gradient from the top colour at the top edge to the bottom colour at
    // the bottom edge; a diameter above 1 rounds the corners as draw_round_rect does.
    virtual void fill_gradient(const Rect& rect, int diameter, Argb top, Argb bottom) = 0;
    // Boxed text whose layout box has its top-left corner at (x, y).
    virtual void draw_text(double x, double y, const Font& font, std::string_view utf8, Argb colour) = 0;
    // Tight text centred on (x, y) and turned clockwise by the angle about that point.
    virtual void draw_text_centred(double x, double y, double angle_degrees, const Font& font,
                                   std::string_view utf8, Argb colour) = 0;

    virtual TextExtent measure_text(const Font& font, std::string_view utf8, TextLayout layout) const = 0;
    virtual FontMetrics font_metrics(const Font& font) const = 0;

    // Pixel access ignores the clip; a pixel outside the surface reads as opaque black and is
    // not written.
    virtual Argb pixel(int x, int y) const = 0;
    virtual void set_pixel(int x, int y, Argb colour) = 0;
    // Draws the whole source surface with its top-left corner at (x, y), blending by alpha.
    virtual void draw_surface(const Surface& source, int x, int y) = 0;

    // The surface as an image file of the format (a name from gfx::image_encoders) at 96 pixels
    // per inch; false when encoding fails or the back-end has no pixels.
    virtual bool encode_image(const std::string& format, std::vector<uint8_t>& bytes) const = 0;
    bool encode_png(std::vector<uint8_t>& png) const { return encode_image("png", png); }
};

// Makes surfaces of one back-end; the window layer holds one.
using SurfaceFactory = std::function<std::unique_ptr<Surface>(int width, int height)>;

}  // namespace gfx
