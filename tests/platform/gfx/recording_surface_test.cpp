// The recording back-end keeps the calls that the Qt back-end draws, with the clip in force.
#include "platform/gfx/recording_surface.h"

#include <gtest/gtest.h>

using namespace gfx;

TEST(RecordingSurface, KeepsEveryCallWithItsClipAndAntialiasing)
{
    RecordingSurface s(100, 80);
    s.set_clip({10, 10, 20, 20});
    s.clear(0xFF000000);
    s.set_antialias(true);
    const Point points[] = {{1, 2}, {3, 4}, {5, 6}};
    s.draw_polyline(points, 3, {0xFF00FF00, 1.8f, true});
    s.reset_clip();
    s.set_antialias(false);
    s.draw_text(3, 4, Font{"Arial", 9, true}, "ℒ(f)", 0xFF112233);
    s.draw_text_centred(50, 40, 270, Font{}, "τ", 0xFF445566);
    s.fill_gradient({1, 2, 3, 4}, 6, 0xFF0000FF, 0xFFFF0000);
    s.set_pixel(7, 8, 0xFFABCDEF);

    const auto& calls = s.calls();
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[0].kind, CallKind::clear);
    EXPECT_EQ(calls[0].rect, (Rect{10, 10, 20, 20}));
    EXPECT_EQ(calls[1].kind, CallKind::polyline);
    EXPECT_EQ(calls[1].points, std::vector<Point>(points, points + 3));
    EXPECT_EQ(calls[1].pen, (Pen{0xFF00FF00, 1.8f, true}));
    EXPECT_EQ(calls[1].clip, (Rect{10, 10, 20, 20}));
    EXPECT_TRUE(calls[1].antialias);
    EXPECT_EQ(calls[2].kind, CallKind::text);
    EXPECT_EQ(calls[2].text, "ℒ(f)");
    EXPECT_EQ(calls[2].font, (Font{"Arial", 9, true}));
    EXPECT_EQ(calls[2].clip, (Rect{0, 0, 100, 80}));
    EXPECT_FALSE(calls[2].antialias);
    EXPECT_EQ(calls[3].kind, CallKind::text_centred);
    EXPECT_EQ(calls[3].angle, 270);
    EXPECT_EQ(calls[4].bottom_colour, 0xFFFF0000);
    EXPECT_EQ(calls[4].diameter, 6);
    EXPECT_EQ(s.pixel(7, 8), 0xFFABCDEF);
    EXPECT_EQ(s.pixel(8, 8), 0u);
}

TEST(RecordingSurface, MeasuresWithFixedMetrics)
{
    RecordingSurface s(1, 1);
    const Font font{"Arial", 12};   // 16 pixels
    EXPECT_DOUBLE_EQ(s.measure_text(font, "ℒσ ", TextLayout::tight).width, 24.0);
    EXPECT_DOUBLE_EQ(s.measure_text(font, "ℒσ ", TextLayout::boxed).width, 24.0 + 16.0 / 3.0);
    EXPECT_DOUBLE_EQ(s.font_metrics(font).ascent_px, 0.9 * 16);
    std::vector<uint8_t> png;
    EXPECT_FALSE(s.encode_png(png));
}
