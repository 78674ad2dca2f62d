// The recording back-end of the drawing surfaces: keeps every drawing call with its coordinates,
// colours, text, clip and antialiasing state, and draws nothing. Text is measured with fixed
// metrics (an advance of half the em size per character, ascent 0.9 em, descent 0.25 em, line
// spacing 1.15 em) so that recorded layouts do not depend on the installed fonts.
#pragma once

#include "platform/gfx/surface.h"

namespace gfx {

enum class CallKind { clear, line, polyline, rect, round_rect, fill_rect, fill_gradient, text, text_centred, set_pixel, surface };

struct DrawCall {
    CallKind kind = CallKind::clear;
    std::vector<Point> points;   // line: both ends; polyline: every point; set_pixel: the pixel
    Rect rect;                   // the rectangle drawn or filled; surface: where the source lands
    int diameter = 0;
    Argb colour = 0;             // fill, text, pixel and clear colour; top colour of a gradient
    Argb bottom_colour = 0;      // gradients only
    Pen pen;                     // strokes only
    double x = 0;                // text anchor
    double y = 0;
    double angle = 0;
    Font font;
    std::string text;
    Rect clip;                   // the clip in force: the whole surface when none is set
    bool antialias = false;
};

class RecordingSurface final : public Surface {
public:
    RecordingSurface(int width, int height);

    int width() const override { return surface_width; }
    int height() const override { return surface_height; }
    void set_clip(const Rect& clip) override { clip_rect = clip; }
    void reset_clip() override { clip_rect = {0, 0, surface_width, surface_height}; }
    void set_antialias(bool on) override { antialias = on; }
    void clear(Argb colour) override;
    void draw_line(int xa, int ya, int xb, int yb, const Pen& pen) override;
    void draw_polyline(const Point* points, size_t count, const Pen& pen) override;
    void draw_rect(const Rect& rect, const Pen& pen) override;
    void draw_round_rect(const Rect& rect, int diameter, const Pen& pen) override;
    void fill_rect(const Rect& rect, Argb colour) override;
    void fill_gradient(const Rect& rect, int diameter, Argb top, Argb bottom) override;
    void draw_text(double x, double y, const Font& font, std::string_view utf8, Argb colour) override;
    void draw_text_centred(double x, double y, double angle_degrees, const Font& font,
                           std::string_view utf8, Argb colour) override;
    TextExtent measure_text(const Font& font, std::string_view utf8, TextLayout layout) const override;
    FontMetrics font_metrics(const Font& font) const override;
    // The colour of the last set_pixel call at the pixel, else transparent black.
    Argb pixel(int x, int y) const override;
    void set_pixel(int x, int y, Argb colour) override;
    void draw_surface(const Surface& source, int x, int y) override;
    // Recordings have no image to encode.
    bool encode_image(const std::string& format, std::vector<uint8_t>& bytes) const override;

    const std::vector<DrawCall>& calls() const { return recorded; }
    void forget_calls() { recorded.clear(); }

private:
    DrawCall& record(CallKind kind);
    void record_text(CallKind kind, double x, double y, double angle, const Font& font, std::string_view utf8,
                     Argb colour);

    int surface_width;
    int surface_height;
    Rect clip_rect;
    bool antialias = false;
    std::vector<DrawCall> recorded;
};

// The factory of recording surfaces.
SurfaceFactory recording_surface_factory();

}  // namespace gfx
