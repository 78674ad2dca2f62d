#include "calvaro/front/role_diagrams.h"

#include "platform/gfx/surface.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

using gfx::Argb;

constexpr Argb BACKGROUND = 0xFFFFFFFF;
constexpr Argb PANEL = 0xFFE4E8EE;
constexpr Argb PANEL_EDGE = 0xFF5A6270;
constexpr Argb JACK = 0xFFB8A060;
constexpr Argb TEXT = 0xFF202020;
constexpr Argb CABLE = 0xFF2050B0;
constexpr Argb JUMPER = 0xFFC04020;
constexpr Argb SOURCE = 0xFFF6F0D8;
constexpr Argb UNUSED = 0xFFA0A0A0;

// The jacks along the panel, left to right.
enum JACK_ID { REFERENCE, DUT, CH1, CH2, CH3, CH4, INT_REF_1, INT_REF_2, JACK_COUNT };
const char* const JACK_NAMES[JACK_COUNT] = {"REFERENCE", "DUT", "CH 1 IN", "CH 2 IN", "CH 3 IN", "CH 4 IN",
                                            "INT REF 1", "INT REF 2"};

// A source outside the instrument and the jack its cable goes to.
struct CABLE_TO {
    const char* source;
    int jack;
    bool optional;   // drawn dashed
};
// A jumper on the panel between two jacks.
struct JUMPER_BETWEEN {
    int from;
    int to;
};

struct DIAGRAM {
    std::vector<CABLE_TO> cables;
    std::vector<JUMPER_BETWEEN> jumpers;
    std::vector<int> unused;
};

const DIAGRAM& diagram_of(int id)
{
    static const DIAGRAM diagrams[7] = {
        // 201: single DUT, single external reference.
        {{{"Reference", REFERENCE, false}, {"DUT", DUT, false}},
         {{REFERENCE, CH1}, {REFERENCE, CH2}, {DUT, CH3}, {DUT, CH4}},
         {}},
        // 202: single DUT, dual internal references.
        {{{"10 MHz standard", REFERENCE, true}, {"DUT", DUT, false}},
         {{INT_REF_1, CH1}, {INT_REF_2, CH2}, {DUT, CH3}, {DUT, CH4}},
         {}},
        // 203: single DUT, dual external references.
        {{{"Reference A", CH1, false}, {"Reference B", CH2, false}, {"DUT", DUT, false}},
         {{DUT, CH3}, {DUT, CH4}},
         {}},
        // 204: two DUTs, single reference.
        {{{"Reference", REFERENCE, false}, {"DUT 1", CH3, false}, {"DUT 2", CH4, false}},
         {{REFERENCE, CH1}},
         {CH2}},
        // 205: three DUTs, single reference.
        {{{"Reference", REFERENCE, false}, {"DUT 1", CH2, false}, {"DUT 2", CH3, false}, {"DUT 3", CH4, false}},
         {{REFERENCE, CH1}},
         {}},
        // 206: three independent sources (three-cornered hat).
        {{{"Source A", CH1, false}, {"Source B", CH2, false}, {"Source C", DUT, false}},
         {{DUT, CH3}, {DUT, CH4}},
         {}},
        // 207: manual configuration: any source at any input.
        {{{"Source 1", CH1, false}, {"Source 2", CH2, false}, {"Source 3", CH3, false}, {"Source 4", CH4, false}},
         {},
         {}},
    };
    static const DIAGRAM empty{};
    return id >= ROLE_DIAGRAM_FIRST && id <= ROLE_DIAGRAM_LAST ? diagrams[id - ROLE_DIAGRAM_FIRST] : empty;
}

struct GEOMETRY {
    int panel_top, panel_height, jack_y, jack_radius;
    int jack_x[JACK_COUNT];
    int source_y, source_height;
};

GEOMETRY geometry_of(const gfx::Surface& s)
{
    GEOMETRY g{};
    const int w = s.width();
    const int h = s.height();
    g.panel_top = h * 45 / 100;
    g.panel_height = h * 50 / 100;
    g.jack_y = g.panel_top + g.panel_height * 45 / 100;
    g.jack_radius = std::max(3, std::min(w / (JACK_COUNT * 4), g.panel_height / 6));
    for (int j = 0; j < JACK_COUNT; ++j)
        g.jack_x[j] = w * (2 * j + 1) / (2 * JACK_COUNT);
    g.source_y = h * 4 / 100;
    g.source_height = std::max(10, h * 14 / 100);
    return g;
}

void draw_circle(gfx::Surface& s, int cx, int cy, int r, const gfx::Pen& pen, Argb fill)
{
    const gfx::Rect box = {cx - r, cy - r, 2 * r, 2 * r};
    s.fill_gradient(box, 2 * r, fill, fill);
    s.draw_round_rect(box, 2 * r, pen);
}

void draw_panel(gfx::Surface& s, const GEOMETRY& g, const DIAGRAM& d)
{
    const gfx::Rect panel = {2, g.panel_top, s.width() - 5, g.panel_height};
    s.fill_gradient(panel, 8, PANEL, PANEL);
    s.draw_round_rect(panel, 8, gfx::Pen{PANEL_EDGE, 1.5f});
    for (int j = 0; j < JACK_COUNT; ++j) {
        const bool unused = std::find(d.unused.begin(), d.unused.end(), j) != d.unused.end();
        draw_circle(s, g.jack_x[j], g.jack_y, g.jack_radius, gfx::Pen{PANEL_EDGE, 1.0f}, unused ? UNUSED : JACK);
        draw_circle(s, g.jack_x[j], g.jack_y, std::max(1, g.jack_radius / 3), gfx::Pen{PANEL_EDGE, 1.0f}, PANEL_EDGE);
    }
}

// Jack names under the jacks, on the panel's colour so that jumpers pass behind them.
void draw_jack_labels(gfx::Surface& s, const GEOMETRY& g, const DIAGRAM& d, const gfx::Font& font)
{
    const double label_y = g.jack_y + g.jack_radius + 4;
    for (int j = 0; j < JACK_COUNT; ++j) {
        const bool unused = std::find(d.unused.begin(), d.unused.end(), j) != d.unused.end();
        const gfx::TextExtent e = s.measure_text(font, JACK_NAMES[j], gfx::TextLayout::tight);
        const gfx::Rect backing = {g.jack_x[j] - static_cast<int>(e.width / 2) - 1, static_cast<int>(label_y),
                                   static_cast<int>(e.width) + 2, static_cast<int>(e.height)};
        s.fill_rect(backing, PANEL);
        s.draw_text_centred(g.jack_x[j], label_y + e.height / 2, 0, font, JACK_NAMES[j], unused ? UNUSED : TEXT);
    }
}

// A jumper arcs below the jacks it joins: down, across, up.
void draw_jumper(gfx::Surface& s, const GEOMETRY& g, const JUMPER_BETWEEN& j, int lane)
{
    const int drop = g.jack_radius + 22 + 6 * lane;
    const int bottom = std::min(g.panel_top + g.panel_height - 3, g.jack_y + drop);
    const gfx::Point points[4] = {{g.jack_x[j.from], g.jack_y}, {g.jack_x[j.from], bottom},
                                  {g.jack_x[j.to], bottom}, {g.jack_x[j.to], g.jack_y}};
    s.draw_polyline(points, std::size(points), gfx::Pen{JUMPER, 2.0f});
}

void draw_cable(gfx::Surface& s, const GEOMETRY& g, const CABLE_TO& c, int index, int count, const gfx::Font& font)
{
    const int w = s.width();
    const int box_width = std::max(30, w / std::max(count, 1) - 8);
    const int box_x = 4 + index * (w - 8) / std::max(count, 1);
    const gfx::Rect box = {box_x, g.source_y, box_width, g.source_height};
    s.fill_gradient(box, 6, SOURCE, SOURCE);
    s.draw_round_rect(box, 6, gfx::Pen{PANEL_EDGE, 1.0f});
    s.draw_text_centred(box.x + box.width / 2.0, box.y + box.height / 2.0, 0, font, c.source, TEXT);
    gfx::Pen pen{CABLE, 2.0f};
    if (c.optional)
        pen.dashes = {3.0f, 2.0f, 0.0f, 0.0f};
    const int from_x = box.x + box.width / 2;
    const int from_y = box.y + box.height;
    const int mid_y = (from_y + g.panel_top) / 2 + 3 * index - 3 * count / 2;
    const gfx::Point points[4] = {{from_x, from_y}, {from_x, mid_y}, {g.jack_x[c.jack], mid_y},
                                  {g.jack_x[c.jack], g.jack_y - g.jack_radius}};
    s.draw_polyline(points, std::size(points), pen);
}

}  // namespace

void paint_role_diagram(int diagram, gfx::Surface& s)
{
    s.clear(BACKGROUND);
    s.set_antialias(true);
    const DIAGRAM& d = diagram_of(diagram);
    const GEOMETRY g = geometry_of(s);
    const gfx::Font font{"Arial", std::clamp(s.width() / 75.0f, 5.0f, 8.0f), false};
    draw_panel(s, g, d);
    for (size_t i = 0; i < d.jumpers.size(); ++i)
        draw_jumper(s, g, d.jumpers[i], static_cast<int>(i));
    draw_jack_labels(s, g, d, font);
    const int count = static_cast<int>(d.cables.size());
    for (int i = 0; i < count; ++i)
        draw_cable(s, g, d.cables[static_cast<size_t>(i)], i, count, font);
}
