// Pane drawing checked on recorded calls: offsets, clips, edge conventions, colour runs of
// traces, digit grouping, text metrics; and the colour-space conversions.
#include "render/colour_space.h"
#include "render/pane_drawing.h"

#include "platform/gfx/recording_surface.h"

#include <gtest/gtest.h>

#include <numbers>

using gfx::CallKind;
using gfx::Point;
using gfx::Rect;

namespace {

constexpr gfx::Argb A = 0xFFAA0000;
constexpr gfx::Argb B = 0xFF00BB00;

class PaneDrawing : public testing::Test {
protected:
    void SetUp() override
    {
        previous = kwl_set_surface_factory(gfx::recording_surface_factory());
        window = kwl_window_new(400, 300);
        kwl_window_alloc_bitmap(*window);
        pane = pane_create(window.get(), 100, 50, 299, 249);
    }
    void TearDown() override { kwl_set_surface_factory(previous); }

    const std::vector<gfx::DrawCall>& calls() const
    {
        return static_cast<const gfx::RecordingSurface&>(*window->surface).calls();
    }

    gfx::SurfaceFactory previous;
    std::unique_ptr<KWL_WINDOW> window;
    std::unique_ptr<KWL_PANE> pane;
};

std::vector<gfx::Argb> stroke_colours(const std::vector<gfx::DrawCall>& calls)
{
    std::vector<gfx::Argb> colours;
    for (const auto& call : calls)
        colours.push_back(call.pen.colour);
    return colours;
}

}  // namespace

TEST_F(PaneDrawing, EdgesFollowEachOperationsConvention)
{
    pane_fill_rect(*pane, 2, 2, 5, 5, A);
    pane_fill_gradient(*pane, 2, 2, 5, 5, A, B);
    pane_draw_rect(*pane, 2, 2, 5, 5, A);
    pane_draw_round_rect(*pane, 2, 2, 5, 5, 1, A);
    pane_fill_round_gradient(*pane, 2, 2, 12, 12, 6, A, B);
    ASSERT_EQ(calls().size(), 5u);
    EXPECT_EQ(calls()[0].rect, (Rect{102, 52, 3, 3}));
    EXPECT_EQ(calls()[1].rect, (Rect{102, 52, 4, 4}));
    EXPECT_EQ(calls()[1].bottom_colour, B);
    EXPECT_EQ(calls()[2].kind, CallKind::rect);
    EXPECT_EQ(calls()[2].rect, (Rect{102, 52, 3, 3}));
    EXPECT_EQ(calls()[3].kind, CallKind::rect) << "a diameter of 1 draws square corners";
    EXPECT_EQ(calls()[4].kind, CallKind::fill_gradient);
    EXPECT_EQ(calls()[4].diameter, 6);
    for (const auto& call : calls())
        EXPECT_EQ(call.clip, (Rect{100, 50, 200, 200}));
}

TEST_F(PaneDrawing, ClipParentBoundsDrawingButOffsetsStayThePanes)
{
    auto parent = pane_create(window.get(), 0, 0, 49, 39);
    pane->clip_parent = parent.get();
    pane_draw_line(*pane, 1, 2, 3, 4, A);
    pane_clear(*pane, B);
    EXPECT_EQ(calls()[0].points, (std::vector<Point>{{101, 52}, {103, 54}}));
    EXPECT_EQ(calls()[0].clip, (Rect{0, 0, 50, 40}));
    EXPECT_EQ(calls()[1].rect, (Rect{0, 0, 50, 40}));
}

TEST_F(PaneDrawing, TextSitsTwoPixelsHighAndRotatedTextTurnsAboutItsAnchor)
{
    const KWL_FONT font = kwl_create_font(kwl_create_font_family("Arial"), 1, 10);
    pane_draw_text(*pane, 7, 10, font, "ℒ(f)", A);
    pane_draw_text(*pane, 7, 10, font, "", A);
    pane_draw_text(*pane, 7, 10, font, std::string(2047, 'x').c_str(), A);
    pane_draw_text(*pane, 7, 10, font, std::string(2046, 'x').c_str(), A);
    pane_draw_text_rotated(*pane, 20, 30, font, "σ", B, 270, true);
    ASSERT_EQ(calls().size(), 3u) << "empty and over-long texts draw nothing";
    EXPECT_EQ(calls()[0].x, 107);
    EXPECT_EQ(calls()[0].y, 58);
    EXPECT_TRUE(calls()[0].font.bold);
    EXPECT_EQ(calls()[2].kind, CallKind::text_centred);
    EXPECT_EQ(calls()[2].x, 121);
    EXPECT_EQ(calls()[2].y, 78);
    EXPECT_EQ(calls()[2].angle, 270);
    EXPECT_EQ(calls()[2].clip, (Rect{0, 0, 400, 300})) << "no_clip leaves the surface unclipped";
}

TEST_F(PaneDrawing, EntryVariantsDrawInTheRecordsSecondWord)
{
    const KWL_FONT font = kwl_create_font(kwl_create_font_family("Arial"), 0, 10);
    const gfx::Argb palette[] = {A, B, 0xFF123456};
    pane_draw_text_entry(*pane, 7, 10, font, "Hz", palette);
    pane_draw_char_entry(*pane, 8, 11, font, 'x', palette);
    ASSERT_EQ(calls().size(), 2u);
    EXPECT_EQ(calls()[0].colour, B);
    EXPECT_EQ(calls()[0].text, "Hz");
    EXPECT_EQ(calls()[1].colour, B);
    EXPECT_EQ(calls()[1].text, "x");
    EXPECT_EQ(calls()[1].x, 108);
    EXPECT_EQ(calls()[1].y, 59);
}

TEST_F(PaneDrawing, SizeGripRidgesCrossTheCornerOfItsGlyphBox)
{
    pane_draw_size_grip(*pane, 20, 30, A, B);
    // The box runs from (120, 78) to (137, 95) on the window.
    ASSERT_EQ(calls().size(), 9u);
    EXPECT_EQ(stroke_colours(calls()), (std::vector<gfx::Argb>{B, B, A, B, B, A, B, B, A}));
    EXPECT_EQ(calls()[0].points, (std::vector<Point>{{135, 95}, {137, 93}}));
    EXPECT_EQ(calls()[2].points, (std::vector<Point>{{133, 95}, {137, 91}}));
    EXPECT_EQ(calls()[8].points, (std::vector<Point>{{125, 95}, {137, 83}}));
    for (const auto& call : calls()) {
        EXPECT_EQ(call.kind, CallKind::line);
        EXPECT_GE(call.points[0].x, 120);
        EXPECT_GE(call.points[1].y, 78);
    }
}

TEST_F(PaneDrawing, ColourRunsJoinInThePreviousRunsColour)
{
    Point alternating[] = {{0, 0}, {1, 1}, {2, 0}, {3, 1}};
    const gfx::Argb alternate[] = {A, B, A, B};
    pane_draw_polyline_colors(*pane, 0, alternating, alternate, 4);
    ASSERT_EQ(calls().size(), 3u) << "single-point runs only join";
    EXPECT_EQ(stroke_colours(calls()), (std::vector<gfx::Argb>{A, B, A}));
    EXPECT_EQ(calls()[1].points, (std::vector<Point>{{101, 51}, {102, 50}}));
    EXPECT_EQ(alternating[3], (Point{3, 1})) << "the caller's points are restored";

    window->surface = std::make_unique<gfx::RecordingSurface>(400, 300);
    Point runs[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}};
    const gfx::Argb colours[] = {A, B, B, B, A};
    pane_draw_polyline_colors(*pane, POLYLINE_HATCHED | POLYLINE_WIDE, runs, colours, 5);
    ASSERT_EQ(calls().size(), 3u);
    EXPECT_EQ(calls()[0].points.size(), 2u) << "the single first point joins the second run";
    EXPECT_EQ(calls()[0].pen.colour, A);
    EXPECT_EQ(calls()[1].points.size(), 3u);
    EXPECT_EQ(calls()[1].pen, (gfx::Pen{B, 1.8f, true}));
    EXPECT_EQ(calls()[2].pen.colour, B);
}

TEST_F(PaneDrawing, ArcPointsRoundAndDropRepeats)
{
    pane_draw_arc(*pane, 10, 10, 5, 0, std::numbers::pi / 2, 2, A);
    pane_draw_arc(*pane, 10, 10, 0.1, 0, std::numbers::pi, 4, A);
    pane_draw_arc(*pane, 10, 10, 5, 0, 1, 0, A);
    ASSERT_EQ(calls().size(), 2u);
    EXPECT_EQ(calls()[0].points, (std::vector<Point>{{115, 60}, {114, 56}, {110, 55}}));
    EXPECT_EQ(calls()[1].points, (std::vector<Point>{{110, 60}, {110, 60}})) << "the final point is always kept";
}

TEST_F(PaneDrawing, PixelsUseWindowCoordinates)
{
    pane_set_pixel(*pane, 3, 4, A);
    EXPECT_EQ(calls()[0].points[0], (Point{3, 4}));
    EXPECT_EQ(pane_get_pixel(*pane, 3, 4), A);
}

TEST_F(PaneDrawing, PanesWithoutWindowOwnTheirs)
{
    EXPECT_EQ(pane_create(nullptr, 10, 0, 9, 5), nullptr);
    auto own = pane_create(nullptr, 10, 20, 19, 24);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->window->x_max, 9);
    EXPECT_EQ(own->window->y_max, 4);
    EXPECT_NE(own->window->surface, nullptr);
    EXPECT_EQ(kwl_window_new(0, 3), nullptr);

    auto target_window = kwl_window_new(400, 300);
    kwl_window_alloc_bitmap(*target_window);
    auto target = pane_create(target_window.get(), 0, 0, 10, 10);
    pane_copy(*pane, *target);
    const auto& copied = static_cast<const gfx::RecordingSurface&>(*target_window->surface).calls();
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_EQ(copied[0].kind, CallKind::surface);
    EXPECT_EQ(copied[0].rect, (Rect{0, 0, 400, 300}));
}

TEST_F(PaneDrawing, TextMetricsFromTheReferenceSurface)
{
    // The recording back-end: a 9-point font is 12 pixels, a character 6 wide plus margins of 2.
    const KWL_FONT font = kwl_create_font({"Arial"}, 0, 9);
    EXPECT_DOUBLE_EQ(kwl_text_width(font, "ab", false), 12 + 4 + 0.5 - 4);
    EXPECT_EQ(kwl_text_width_px("a b", font, true), 19);
    EXPECT_DOUBLE_EQ(kwl_char_width(font, ' '), 6.5);
    EXPECT_EQ(kwl_font_pixel_size(font), 9);
    EXPECT_EQ(kwl_font_em_pixels(font), 12);
    EXPECT_EQ(kwl_font_ascent_pixels(font), 11);
    EXPECT_EQ(kwl_font_descent_pixels(font), 3);
}

TEST_F(PaneDrawing, GroupedNumbersStandInGroupsOfThree)
{
    // Characters 6.5 wide; P = 12, so the group pitch Q = 42 and the point sits at x + 3.
    const KWL_FONT font = kwl_create_font({"Arial"}, 0, 9);
    auto placed = [&] {
        std::vector<std::pair<std::string, int>> out;
        for (const auto& call : calls())
            out.emplace_back(call.text, static_cast<int>(call.x) - 100);
        window->surface = std::make_unique<gfx::RecordingSurface>(400, 300);
        return out;
    };
    pane_draw_grouped_number(*pane, font, 12, A, "1234567.891", 200, 10, 3, false);
    EXPECT_EQ(placed(), (std::vector<std::pair<std::string, int>>{
                            {"1", 110}, {"4", 152}, {"3", 145}, {"2", 139}, {"7", 194}, {"6", 187}, {"5", 181},
                            {".", 203}, {"8", 213}, {"9", 220}, {"1", 226}}));
    pane_draw_grouped_number(*pane, font, 12, A, "1234567.891", 200, 10, 2, true);
    const auto padded = placed();
    ASSERT_EQ(padded.size(), 11u);
    EXPECT_EQ(padded[9], (std::pair<std::string, int>{"9", 220}));
    EXPECT_EQ(padded[10], (std::pair<std::string, int>{"0", 226}));
    pane_draw_grouped_number(*pane, font, 12, A, "1234.56789", 200, 10, 5, false);
    EXPECT_EQ(placed().back(), (std::pair<std::string, int>{"9", 213 + 42 + 7}))
        << "the fourth decimal starts the next group one pitch on";
}

TEST(ColourSpace, StudioRangeConversions)
{
    EXPECT_EQ(rgb_to_ycbcr(255, 255, 255), (BYTE_TRIPLE{235, 128, 128}));
    EXPECT_EQ(rgb_to_ycbcr(0, 0, 0), (BYTE_TRIPLE{16, 128, 128}));
    EXPECT_EQ(ycbcr_to_rgb(235, 128, 128), (BYTE_TRIPLE{255, 255, 255}));
    EXPECT_EQ(ycbcr_to_rgb(16, 128, 128), (BYTE_TRIPLE{0, 0, 0}));
    EXPECT_EQ(ycbcr_to_rgb(255, 255, 255), (BYTE_TRIPLE{255, 125, 255})) << "red and blue clamped";
    const BYTE_TRIPLE red = rgb_to_ycbcr(255, 0, 0);
    const BYTE_TRIPLE back = ycbcr_to_rgb(red[0], red[1], red[2]);
    EXPECT_NEAR(back[0], 255, 2);
    EXPECT_NEAR(back[1], 0, 2);
    EXPECT_EQ(rgb_to_bytes(0x123456), (BYTE_TRIPLE{0x12, 0x34, 0x56}));
}
