#include "render/pane_drawing.h"

#include "core/assertion.h"
#include "core/reporting.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

gfx::Surface* surface_of(const KWL_PANE& pane)
{
    VX_ASSERT(pane.window != nullptr);
    return pane_surface(pane);
}

constexpr size_t TEXT_UNITS = 2047;   // UTF-16 units, the terminator included

// Sets the pane's clip on its window's surface for the life of the object. A window whose
// surface could not be made has nothing to draw on: the frame is false and the call draws nothing.
class PaneFrame {
public:
    explicit PaneFrame(const KWL_PANE& pane, bool clip = true) : surface(surface_of(pane))
    {
        if (!surface || !clip)
            return;
        const KWL_PANE& c = pane.clip_parent ? *pane.clip_parent : pane;
        surface->set_clip({c.x0, c.y0, c.x1 - c.x0 + 1, c.y1 - c.y0 + 1});
        clipped = true;
    }
    ~PaneFrame()
    {
        if (clipped)
            surface->reset_clip();
    }
    PaneFrame(const PaneFrame&) = delete;
    PaneFrame& operator=(const PaneFrame&) = delete;

    explicit operator bool() const { return surface != nullptr; }
    gfx::Surface* operator->() const { return surface; }

private:
    gfx::Surface* surface;
    bool clipped = false;
};

size_t utf16_units(std::string_view utf8)
{
    size_t units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80)
            units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

// Moves the points by the pane's offset for the life of the object.
class OffsetPoints {
public:
    OffsetPoints(const KWL_PANE& pane, gfx::Point* points, size_t count) : points(points), count(count), dx(pane.x0), dy(pane.y0)
    {
        shift(dx, dy);
    }
    ~OffsetPoints() { shift(-dx, -dy); }
    OffsetPoints(const OffsetPoints&) = delete;
    OffsetPoints& operator=(const OffsetPoints&) = delete;

private:
    void shift(int x, int y)
    {
        for (size_t i = 0; i < count; ++i) {
            points[i].x += x;
            points[i].y += y;
        }
    }
    gfx::Point* points;
    size_t count;
    int dx;
    int dy;
};

gfx::Rect rect_from(const KWL_PANE& pane, int xa, int ya, int width, int height)
{
    return {pane.x0 + xa, pane.y0 + ya, width, height};
}

int column_of(double position) { return static_cast<int>(std::lround(position)); }

}  // namespace

void pane_draw_text(const KWL_PANE& pane, int x, int y, const KWL_FONT& font, const char* utf8, gfx::Argb colour)
{
    if (!utf8 || !utf8[0])
        return;
    PaneFrame g(pane);
    if (!g)
        return;
    const std::string_view text(utf8);
    if (utf16_units(text) >= TEXT_UNITS)
        return;
    g->draw_text(pane.x0 + x, pane.y0 + y - 2, font, text, colour);
}

void pane_draw_char(const KWL_PANE& pane, int x, int y, const KWL_FONT& font, char c, gfx::Argb colour)
{
    const char text[2] = {c, 0};
    pane_draw_text(pane, x, y, font, text, colour);
}

void pane_draw_text_entry(const KWL_PANE& pane, int x, int y, const KWL_FONT& font, const char* utf8,
                          const gfx::Argb* record)
{
    pane_draw_text(pane, x, y, font, utf8, record[1]);
}

void pane_draw_char_entry(const KWL_PANE& pane, int x, int y, const KWL_FONT& font, char c, const gfx::Argb* record)
{
    pane_draw_char(pane, x, y, font, c, record[1]);
}

void pane_draw_size_grip(const KWL_PANE& pane, int x, int y, gfx::Argb highlight, gfx::Argb shadow)
{
    const int right = x + SIZE_GRIP_PX - 1;
    const int bottom = y - 2 + SIZE_GRIP_PX - 1;
    // Each line crosses the corner at distance d from it; the ridges lie 4 pixels apart.
    for (int ridge = 0; ridge < 3; ++ridge) {
        const int d = 4 * ridge + 2;
        pane_draw_line(pane, right - d, bottom, right, bottom - d, shadow);
        pane_draw_line(pane, right - d - 1, bottom, right, bottom - d - 1, shadow);
        pane_draw_line(pane, right - d - 2, bottom, right, bottom - d - 2, highlight);
    }
}

void pane_draw_text_rotated(const KWL_PANE& pane, double x, double y, const KWL_FONT& font, const char* utf8,
                            gfx::Argb colour, double angle_degrees, bool no_clip)
{
    if (!utf8 || !utf8[0])
        return;
    PaneFrame g(pane, !no_clip);
    if (!g)
        return;
    const std::string_view text(utf8);
    if (utf16_units(text) >= TEXT_UNITS)
        return;
    const float anchor_x = static_cast<float>(pane.x0 + x + 1);
    const float anchor_y = static_cast<float>(pane.y0 + y - 2);
    g->draw_text_centred(anchor_x, anchor_y, angle_degrees, font, text, colour);
}

int pane_draw_line_pen(const KWL_PANE& pane, int xa, int ya, int xb, int yb, const gfx::Pen& pen)
{
    PaneFrame g(pane);
    if (g)
        g->draw_line(pane.x0 + xa, pane.y0 + ya, pane.x0 + xb, pane.y0 + yb, pen);
    return 0;
}

int pane_draw_line(const KWL_PANE& pane, int xa, int ya, int xb, int yb, gfx::Argb colour)
{
    return pane_draw_line_pen(pane, xa, ya, xb, yb, {colour});
}

void pane_draw_polyline_pen(const KWL_PANE& pane, gfx::Point* points, size_t count, const gfx::Pen& pen)
{
    PaneFrame g(pane);
    if (!g)
        return;
    OffsetPoints offset(pane, points, count);
    g->draw_polyline(points, count, pen);
}

void pane_draw_polyline(const KWL_PANE& pane, gfx::Point* points, size_t count, gfx::Argb colour)
{
    pane_draw_polyline_pen(pane, points, count, {colour});
}

void pane_draw_polyline_colors(const KWL_PANE& pane, int flags, gfx::Point* points, const gfx::Argb* colours,
                               size_t count)
{
    PaneFrame g(pane);
    if (!g)
        return;
    if (count == 0)
        return;
    OffsetPoints offset(pane, points, count);
    gfx::Pen pen{colours[0], (flags & POLYLINE_WIDE) ? 1.8f : 1.0f};
    size_t start = 0;
    while (start < count) {
        size_t end = start + 1;
        while (end < count && colours[end] == colours[start])
            ++end;
        if (start > 0)
            g->draw_polyline(points + start - 1, 2, pen);
        pen.colour = colours[start];
        pen.hatched = (flags & POLYLINE_HATCHED) != 0;
        if (end - start > 1)
            g->draw_polyline(points + start, end - start, pen);
        start = end;
    }
}

void pane_draw_arc_pen(const KWL_PANE& pane, double centre_x, double centre_y, double radius, double start,
                       double end, int count, const gfx::Pen& pen)
{
    if (count < 1)
        return;
    static std::vector<gfx::Point> points;   // main thread only; kept to spare allocations
    points.clear();
    for (int i = 0; i <= count; ++i) {
        const double angle = start + i * (end - start) / count;
        const gfx::Point p{static_cast<int>(centre_x + radius * std::cos(angle) + 0.5),
                           static_cast<int>(centre_y - radius * std::sin(angle) + 0.5)};
        if (!points.empty() && points.back() == p && i != count)
            continue;
        points.push_back(p);
    }
    pane_draw_polyline_pen(pane, points.data(), points.size(), pen);
}

void pane_draw_arc(const KWL_PANE& pane, double centre_x, double centre_y, double radius, double start, double end,
                   int count, gfx::Argb colour)
{
    pane_draw_arc_pen(pane, centre_x, centre_y, radius, start, end, count, {colour});
}

int pane_clear(const KWL_PANE& pane, gfx::Argb colour)
{
    PaneFrame g(pane);
    if (g)
        g->clear(colour);
    return 0;
}

void pane_draw_rect(const KWL_PANE& pane, int xa, int ya, int xb, int yb, gfx::Argb colour)
{
    PaneFrame g(pane);
    if (!g)
        return;
    g->draw_rect(rect_from(pane, xa, ya, xb - xa, yb - ya), {colour});
}

void pane_draw_round_rect(const KWL_PANE& pane, int xa, int ya, int xb, int yb, int diameter, gfx::Argb colour)
{
    if (diameter <= 1) {
        pane_draw_rect(pane, xa, ya, xb, yb, colour);
        return;
    }
    PaneFrame g(pane);
    if (!g)
        return;
    g->draw_round_rect(rect_from(pane, xa, ya, xb - xa, yb - ya), diameter, {colour});
}

void pane_fill_rect(const KWL_PANE& pane, int xa, int ya, int xb, int yb, gfx::Argb colour)
{
    PaneFrame g(pane);
    if (!g)
        return;
    g->fill_rect(rect_from(pane, xa, ya, xb - xa, yb - ya), colour);
}

void pane_fill_gradient(const KWL_PANE& pane, int xa, int ya, int xb, int yb, gfx::Argb top, gfx::Argb bottom)
{
    PaneFrame g(pane);
    if (!g)
        return;
    g->fill_gradient(rect_from(pane, xa, ya, xb - xa + 1, yb - ya + 1), 0, top, bottom);
}

void pane_fill_round_gradient(const KWL_PANE& pane, int xa, int ya, int xb, int yb, int diameter, gfx::Argb top,
                              gfx::Argb bottom)
{
    if (diameter <= 1) {
        pane_fill_gradient(pane, xa, ya, xb, yb, top, bottom);
        return;
    }
    PaneFrame g(pane);
    if (!g)
        return;
    g->fill_gradient(rect_from(pane, xa, ya, xb - xa, yb - ya), diameter, top, bottom);
}

gfx::Argb pane_get_pixel(const KWL_PANE& pane, int x, int y)
{
    const gfx::Surface* surface = surface_of(pane);
    return surface ? surface->pixel(x, y) : 0xFF000000u;
}

void pane_set_pixel(const KWL_PANE& pane, int x, int y, gfx::Argb colour)
{
    if (gfx::Surface* surface = surface_of(pane))
        surface->set_pixel(x, y, colour);
}

void pane_copy(const KWL_PANE& source, const KWL_PANE& target)
{
    const gfx::Surface* from = surface_of(source);
    VX_ASSERT(target.window != nullptr);
    VX_ASSERT(target.window->x_max == source.window->x_max);
    VX_ASSERT(target.window->y_max == source.window->y_max);
    if (!from)
        return;
    gfx::Surface* to = pane_surface(target);
    if (!to) {
        pane_blit(source);
        return;
    }
    to->reset_clip();
    to->draw_surface(*from, 0, 0);
}

void pane_draw_grouped_number(const KWL_PANE& pane, const KWL_FONT& font, int font_px, gfx::Argb colour,
                              const char* text, int x, int y, int decimals, bool pad)
{
    const int p = font_px;
    const int pitch = 4 * p - p / 2;
    const char* point = std::strchr(text, '.');
    const int n_int = static_cast<int>(point ? point - text : std::strlen(text));
    const int n_dec = point ? static_cast<int>(std::strlen(point + 1)) : 0;
    const int groups = n_int / 3;
    const int lead = n_int % 3;

    // Each group right-aligned at its anchor, drawn from its last character to its first.
    auto draw_group = [&](int first, int length, int anchor) {
        double position = anchor;
        for (int i = first + length - 1; i >= first; --i) {
            position -= kwl_char_width(font, text[i]);
            pane_draw_char(pane, column_of(position), y, font, text[i], colour);
        }
    };
    if (lead > 0)
        draw_group(0, lead, x - groups * pitch);
    for (int k = 0; k < groups; ++k)
        draw_group(lead + 3 * k, 3, x - (groups - 1 - k) * pitch);

    if (!point)
        return;
    pane_draw_char(pane, x + p / 4, y, font, '.', colour);
    const int start = x + p / 4 + p / 4 + column_of(kwl_char_width(font, '.'));
    const int drawn = std::min(n_dec, std::max(decimals, 0));
    double position = start;
    for (int i = 0; i < drawn; ++i) {
        if (i > 0 && i % 3 == 0)
            position = start + (i / 3) * pitch;
        pane_draw_char(pane, column_of(position), y, font, point[1 + i], colour);
        position += kwl_char_width(font, point[1 + i]);
    }
    if (pad)
        for (int i = drawn; i % 3 != 0; ++i) {
            pane_draw_char(pane, column_of(position), y, font, '0', colour);
            position += kwl_char_width(font, '0');
        }
}

KWL_FONT_FAMILY kwl_create_font_family(const char* utf8_name)
{
    std::string_view name(utf8_name ? utf8_name : "");
    while (utf16_units(name) >= TEXT_UNITS)
        name.remove_suffix(1);
    return {std::string(name)};
}

KWL_FONT kwl_create_font(const KWL_FONT_FAMILY& family, int style, float points)
{
    return {family.name, points, style == 1};
}

double kwl_text_width(const KWL_FONT& font, const char* utf8, bool dashes)
{
    char copy[TEXT_UNITS + 1];
    cut_printf(copy, sizeof copy, "%s", utf8 ? utf8 : "");
    if (dashes)
        std::replace(copy, copy + std::strlen(copy), ' ', '-');
    const gfx::TextExtent extent = kwl_reference_surface().measure_text(font, copy, gfx::TextLayout::boxed);
    return static_cast<float>(extent.width) + 0.5f - 4.0f;
}

int kwl_text_width_px(const char* utf8, const KWL_FONT& font, bool dashes)
{
    return column_of(kwl_text_width(font, utf8, dashes));
}

double kwl_char_width(const KWL_FONT& font, char c)
{
    const char text[2] = {c, 0};
    return kwl_text_width(font, text, true);
}

int kwl_font_pixel_size(const KWL_FONT& font) { return static_cast<int>(font.point_size + 0.5f); }

int kwl_font_em_pixels(const KWL_FONT& font)
{
    return static_cast<int>(kwl_reference_surface().font_metrics(font).em_px + 0.5);
}

int kwl_font_ascent_pixels(const KWL_FONT& font)
{
    return static_cast<int>(kwl_reference_surface().font_metrics(font).ascent_px + 0.5);
}

int kwl_font_descent_pixels(const KWL_FONT& font)
{
    return static_cast<int>(kwl_reference_surface().font_metrics(font).descent_px + 0.5);
}
