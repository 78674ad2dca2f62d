#include "platform/gfx/recording_surface.h"

namespace gfx {

namespace {

double em_of(const Font& font) { return font.point_size * 4.0 / 3.0; }

// Code points of a UTF-8 text: every byte that does not continue a sequence.
size_t code_points(std::string_view utf8)
{
    size_t count = 0;
    for (const char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    return count;
}

}  // namespace

RecordingSurface::RecordingSurface(int width, int height)
    : surface_width(width), surface_height(height), clip_rect{0, 0, width, height}
{
}

DrawCall& RecordingSurface::record(CallKind kind)
{
    DrawCall& call = recorded.emplace_back();
    call.kind = kind;
    call.clip = clip_rect;
    call.antialias = antialias;
    return call;
}

void RecordingSurface::clear(Argb colour)
{
    DrawCall& call = record(CallKind::clear);
    call.rect = clip_rect;
    call.colour = colour;
}

void RecordingSurface::draw_line(int xa, int ya, int xb, int yb, const Pen& pen)
{
    DrawCall& call = record(CallKind::line);
    call.points = {{xa, ya}, {xb, yb}};
    call.pen = pen;
}

void RecordingSurface::draw_polyline(const Point* points, size_t count, const Pen& pen)
{
    DrawCall& call = record(CallKind::polyline);
    call.points.assign(points, points + count);
    call.pen = pen;
}

void RecordingSurface::draw_rect(const Rect& rect, const Pen& pen)
{
    DrawCall& call = record(CallKind::rect);
    call.rect = rect;
    call.pen = pen;
}

void RecordingSurface::draw_round_rect(const Rect& rect, int diameter, const Pen& pen)
{
    DrawCall& call = record(CallKind::round_rect);
    call.rect = rect;
    call.diameter = diameter;
    call.pen = pen;
}

void RecordingSurface::fill_rect(const Rect& rect, Argb colour)
{
    DrawCall& call = record(CallKind::fill_rect);
    call.rect = rect;
    call.colour = colour;
}

void RecordingSurface::fill_gradient(const Rect& rect, int diameter, Argb top, Argb bottom)
{
    DrawCall& call = record(CallKind::fill_gradient);
    call.rect = rect;
    call.diameter = diameter;
    call.colour = top;
    call.bottom_colour = bottom;
}

void RecordingSurface::record_text(CallKind kind, double x, double y, double angle, const Font& font,
                                   std::string_view utf8, Argb colour)
{
    DrawCall& call = record(kind);
    call.x = x;
    call.y = y;
    call.angle = angle;
    call.font = font;
    call.text = utf8;
    call.colour = colour;
}

void RecordingSurface::draw_text(double x, double y, const Font& font, std::string_view utf8, Argb colour)
{
    record_text(CallKind::text, x, y, 0, font, utf8, colour);
}

void RecordingSurface::draw_text_centred(double x, double y, double angle_degrees, const Font& font,
                                         std::string_view utf8, Argb colour)
{
    record_text(CallKind::text_centred, x, y, angle_degrees, font, utf8, colour);
}

TextExtent RecordingSurface::measure_text(const Font& font, std::string_view utf8, TextLayout layout) const
{
    const double em = em_of(font);
    double width = 0.5 * em * static_cast<double>(code_points(utf8));
    if (layout == TextLayout::boxed)
        width += em / 3.0;
    return {width, 1.15 * em};
}

FontMetrics RecordingSurface::font_metrics(const Font& font) const
{
    const double em = em_of(font);
    return {em, 0.9 * em, 0.25 * em, 1.15 * em};
}

Argb RecordingSurface::pixel(int x, int y) const
{
    for (auto call = recorded.rbegin(); call != recorded.rend(); ++call)
        if (call->kind == CallKind::set_pixel && call->points[0] == Point{x, y})
            return call->colour;
    return 0;
}

void RecordingSurface::set_pixel(int x, int y, Argb colour)
{
    DrawCall& call = record(CallKind::set_pixel);
    call.points = {{x, y}};
    call.colour = colour;
}

void RecordingSurface::draw_surface(const Surface& source, int x, int y)
{
    DrawCall& call = record(CallKind::surface);
    call.rect = {x, y, source.width(), source.height()};
}

bool RecordingSurface::encode_image(const std::string&, std::vector<uint8_t>&) const { return false; }

SurfaceFactory recording_surface_factory()
{
    return [](int width, int height) -> std::unique_ptr<Surface> {
        if (width < 1 || height < 1)
            return nullptr;
        return std::make_unique<RecordingSurface>(width, height);
    };
}

}  // namespace gfx
