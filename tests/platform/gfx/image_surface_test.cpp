// The Qt back-end checked by its pixels: geometry of lines, outlines and fills, clipping,
// gradients, antialiased text with glyphs from the fallback family, PNG round trips.
#include "platform/gfx/image_surface.h"
#include "platform/gfx/image_surface_qt.h"

#include <climits>

#include <gtest/gtest.h>

using namespace gfx;

namespace {

constexpr Argb WHITE = 0xFFFFFFFF;
constexpr Argb BLACK = 0xFF000000;
constexpr Argb RED = 0xFFFF0000;

std::unique_ptr<Surface> white_surface(int width, int height)
{
    auto surface = make_image_surface(width, height);
    surface->clear(WHITE);
    return surface;
}

int red_of(Argb c) { return (c >> 16) & 0xFF; }
int blue_of(Argb c) { return c & 0xFF; }

// The columns of a row whose pixel differs from white, as a string of '#' and '.'.
std::string row_picture(const Surface& s, int y, int x_end)
{
    std::string picture;
    for (int x = 0; x < x_end; ++x)
        picture += s.pixel(x, y) == WHITE ? '.' : '#';
    return picture;
}

}  // namespace

TEST(ImageSurface, EdgesOfLinesOutlinesAndFills)
{
    for (const bool antialias : {false, true}) {
        SCOPED_TRACE(antialias ? "antialiased" : "aliased");
        auto s = white_surface(8, 8);
        s->set_antialias(antialias);
        s->fill_rect({2, 2, 3, 3}, BLACK);
        EXPECT_EQ(row_picture(*s, 2, 8), "..###...");
        EXPECT_EQ(row_picture(*s, 5, 8), "........");

        s = white_surface(8, 8);
        s->set_antialias(antialias);
        s->draw_rect({2, 2, 3, 3}, {BLACK});
        EXPECT_EQ(row_picture(*s, 2, 8), "..####..");
        EXPECT_EQ(row_picture(*s, 3, 8), "..#..#..");
        EXPECT_EQ(row_picture(*s, 5, 8), "..####..");
        EXPECT_EQ(s->pixel(2, 3), BLACK) << "1-pixel strokes stay on whole pixels";

        s = white_surface(8, 8);
        s->set_antialias(antialias);
        s->draw_line(2, 4, 5, 4, {BLACK});
        EXPECT_EQ(row_picture(*s, 4, 8), "..####..");
        EXPECT_EQ(row_picture(*s, 3, 8), "........");
    }
}

TEST(ImageSurface, ClipKeepsEveryCallInside)
{
    auto s = white_surface(60, 40);
    const Rect clip{10, 10, 20, 15};
    s->set_clip(clip);
    s->fill_rect({0, 0, 60, 40}, RED);
    s->draw_line(0, 0, 59, 39, {BLACK, 3.0f});
    s->draw_text(0, 5, Font{"Arial", 20}, "WWWWWW", BLACK);
    s->fill_gradient({0, 0, 60, 40}, 8, BLACK, RED);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) {
            const bool inside = x >= clip.x && x < clip.x + clip.width && y >= clip.y && y < clip.y + clip.height;
            if (!inside) {
                ASSERT_EQ(s->pixel(x, y), WHITE) << x << "," << y;
            }
        }
    s->reset_clip();
    s->fill_rect({0, 0, 1, 1}, RED);
    EXPECT_EQ(s->pixel(0, 0), RED);
}

TEST(ImageSurface, ClearSetsAlphaWithoutBlending)
{
    auto s = white_surface(4, 4);
    s->set_clip({1, 1, 2, 2});
    s->clear(0x80FF0000);
    const Argb c = s->pixel(1, 1);
    EXPECT_EQ(c >> 24, 0x80u);
    EXPECT_NEAR(red_of(c), 255, 2);
    EXPECT_EQ(s->pixel(0, 0), WHITE);
    EXPECT_EQ(s->pixel(3, 3), WHITE);
}

TEST(ImageSurface, WholeClearReplacesEveryPixelForReadsCopiesAndLaterDrawing)
{
    auto s = make_image_surface(6, 4);
    s->fill_rect({0, 0, 6, 4}, RED);
    s->clear(0x80102030);
    s->set_clip({2, 1, 2, 2});
    s->fill_rect({0, 0, 6, 4}, WHITE);
    s->reset_clip();
    EXPECT_EQ(s->pixel(0, 0) >> 24, 0x80u);
    EXPECT_NEAR(blue_of(s->pixel(5, 3)), 0x30, 2);
    EXPECT_EQ(s->pixel(2, 1), WHITE);
    EXPECT_EQ(s->pixel(4, 1) >> 24, 0x80u);

    // A surface cleared and not drawn on since, copied into a surface and onto a painter's device.
    auto cleared = make_image_surface(3, 2);
    cleared->clear(RED);
    auto into = white_surface(6, 4);
    into->draw_surface(*cleared, 3, 1);
    EXPECT_EQ(into->pixel(2, 1), WHITE);
    EXPECT_EQ(into->pixel(3, 1), RED);
    EXPECT_EQ(into->pixel(5, 2), RED);
    EXPECT_EQ(into->pixel(5, 3), WHITE);
    QImage target(5, 4, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    QPainter painter(&target);
    static_cast<const ImageSurface&>(*cleared).paint_onto(painter, 1, 1);
    painter.end();
    EXPECT_EQ(target.pixel(0, 0), WHITE);
    EXPECT_EQ(target.pixel(1, 1), RED);
    EXPECT_EQ(target.pixel(3, 2), RED);
    EXPECT_EQ(target.pixel(4, 3), WHITE);
}

TEST(ImageSurface, VerticalGradientRunsFromTopToBottomColour)
{
    auto s = white_surface(10, 101);
    s->fill_gradient({0, 0, 10, 101}, 0, 0xFF0000FF, RED);
    EXPECT_GT(blue_of(s->pixel(5, 0)), 245);
    EXPECT_GT(red_of(s->pixel(5, 100)), 245);
    EXPECT_NEAR(red_of(s->pixel(5, 50)), 128, 8);
    int previous = -1;
    for (int y = 0; y < 101; ++y) {
        EXPECT_EQ(s->pixel(0, y), s->pixel(9, y)) << "rows are uniform";
        EXPECT_GE(red_of(s->pixel(5, y)), previous);
        previous = red_of(s->pixel(5, y));
    }
    // Equal colours fill solid; rounded corners leave the corner pixel alone.
    s = white_surface(20, 20);
    s->fill_gradient({0, 0, 20, 20}, 10, RED, RED);
    EXPECT_EQ(s->pixel(10, 10), RED);
    EXPECT_EQ(s->pixel(0, 0), WHITE);
}

TEST(ImageSurface, FontsAreSizedAtNinetySixDotsPerInch)
{
    auto s = make_image_surface(4, 4);
    const FontMetrics m = s->font_metrics(Font{"Arial", 12});
    EXPECT_DOUBLE_EQ(m.em_px, 16.0);
    EXPECT_NEAR(m.ascent_px, 0.905 * 16, 1.0);   // Liberation Sans keeps Arial's metrics
    EXPECT_NEAR(m.descent_px, 0.212 * 16, 1.0);
    // Arial is Liberation Sans; the script letters it lacks come from DejaVu Sans.
    EXPECT_DOUBLE_EQ(s->measure_text(Font{"Arial", 12}, "Allan", TextLayout::tight).width,
                     s->measure_text(Font{"Liberation Sans", 12}, "Allan", TextLayout::tight).width);
    for (const char* letter : {"ℒ", "ℳ"}) {
        SCOPED_TRACE(letter);
        EXPECT_DOUBLE_EQ(s->measure_text(Font{"Arial", 12}, letter, TextLayout::tight).width,
                         s->measure_text(Font{"DejaVu Sans", 12}, letter, TextLayout::tight).width);
    }
    for (const char* letter : {"σ", "τ"}) {
        SCOPED_TRACE(letter);
        EXPECT_DOUBLE_EQ(s->measure_text(Font{"Arial", 12}, letter, TextLayout::tight).width,
                         s->measure_text(Font{"Liberation Sans", 12}, letter, TextLayout::tight).width);
    }
    const double tight = s->measure_text(Font{"Arial", 12}, "10 ", TextLayout::tight).width;
    EXPECT_GT(tight, s->measure_text(Font{"Arial", 12}, "10", TextLayout::tight).width) << "trailing blanks count";
    EXPECT_DOUBLE_EQ(s->measure_text(Font{"Arial", 12}, "10 ", TextLayout::boxed).width, tight + 16.0 / 3.0);
}

TEST(ImageSurface, ScriptLetterTextIsAntialiasedAndPlacedBelowItsOrigin)
{
    auto s = white_surface(120, 50);
    const Font font{"Arial", 24};
    s->draw_text(10, 10, font, "ℒ(f)", BLACK);
    int dark = 0, grey = 0, top = 50, left = 120;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 120; ++x) {
            const int r = red_of(s->pixel(x, y));
            if (r < 255) {
                top = std::min(top, y);
                left = std::min(left, x);
            }
            if (r < 64)
                ++dark;
            else if (r < 224)
                ++grey;
        }
    EXPECT_GT(dark, 40);
    EXPECT_GT(grey, 20) << "edges are antialiased";
    EXPECT_GE(top, 10) << "glyphs lie below the layout origin";
    EXPECT_GE(left, 10 + 32 / 6 - 1) << "boxed text starts after its margin";
    EXPECT_LE(left, 10 + 32 / 6 + 4);
}

TEST(ImageSurface, CentredTextTurnsAboutItsAnchor)
{
    auto s = white_surface(100, 100);
    s->draw_text_centred(50, 50, 270, Font{"Arial", 14}, "Tau label", BLACK);
    int x_min = 100, x_max = -1, y_min = 100, y_max = -1;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            if (s->pixel(x, y) != WHITE) {
                x_min = std::min(x_min, x), x_max = std::max(x_max, x);
                y_min = std::min(y_min, y), y_max = std::max(y_max, y);
            }
    EXPECT_GT(y_max - y_min, 2 * (x_max - x_min)) << "the text runs vertically";
    EXPECT_NEAR((y_min + y_max) / 2.0, 50, 3);
    EXPECT_NEAR((x_min + x_max) / 2.0, 50, 4);
}

TEST(ImageSurface, PngRoundTripKeepsEveryPixel)
{
    auto s = make_image_surface(40, 30);
    s->clear(0xFF102030);
    s->set_antialias(true);
    s->draw_line(0, 0, 39, 29, {0xFFFFFF00, 1.8f});
    s->draw_text(2, 2, Font{"Arial", 10, true}, "σ τ", WHITE);
    s->set_pixel(39, 0, 0xFF00FF00);
    std::vector<uint8_t> png;
    ASSERT_TRUE(s->encode_png(png));
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');
    auto back = decode_png(png.data(), png.size());
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->width(), 40);
    ASSERT_EQ(back->height(), 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(back->pixel(x, y), s->pixel(x, y)) << x << "," << y;
    EXPECT_EQ(back->pixel(39, 0), 0xFF00FF00);

    const uint8_t junk[] = {1, 2, 3};
    EXPECT_EQ(decode_png(junk, sizeof junk), nullptr);
    EXPECT_EQ(make_image_surface(0, 5), nullptr);
    EXPECT_EQ(make_image_surface(INT_MAX, INT_MAX), nullptr) << "more memory than can be addressed";
}

TEST(ImageSurface, PixelsOutsideReadBlackAndAreNotWritten)
{
    auto s = white_surface(3, 3);
    s->set_pixel(-1, 0, RED);
    s->set_pixel(3, 3, RED);
    EXPECT_EQ(s->pixel(-1, 0), BLACK);
    EXPECT_EQ(s->pixel(0, 3), BLACK);
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(row_picture(*s, y, 3), "...");
}

TEST(ImageSurface, SurfaceCopyBlendsSourceAtOrigin)
{
    auto target = white_surface(10, 10);
    auto source = make_image_surface(3, 3);
    source->set_pixel(0, 0, RED);
    target->draw_surface(*source, 4, 5);
    EXPECT_EQ(target->pixel(4, 5), RED);
    EXPECT_EQ(target->pixel(5, 5), WHITE) << "transparent source pixels leave the target";
}

TEST(ImageSurface, HatchedPenLeavesGroundBetweenItsLines)
{
    auto s = white_surface(40, 40);
    s->draw_line(0, 20, 39, 20, {BLACK, 12.0f, true});
    int ink = 0, ground = 0;
    for (int y = 16; y < 25; ++y)
        for (int x = 0; x < 40; ++x)
            (s->pixel(x, y) == WHITE ? ground : ink)++;
    EXPECT_GT(ink, 20);
    EXPECT_GT(ground, 20);
}

TEST(ImageSurface, HalfToneHatchInksEveryOtherPixel)
{
    auto s = white_surface(40, 40);
    Pen pen{BLACK, 12.0f, true};
    pen.half_tone = true;
    s->draw_line(0, 20, 39, 20, pen);
    for (int y = 17; y < 24; ++y)
        for (int x = 4; x < 36; ++x)
            EXPECT_NE(s->pixel(x, y) == WHITE, s->pixel(x + 1, y) == WHITE) << x << ", " << y;
}
