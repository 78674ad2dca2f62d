#include "render/layout/main_layout.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>

#include "core/console_capture.h"
#include "core/reporting.h"
#include "platform/gfx/recording_surface.h"
#include "render/window_layer.h"
#include "settings/settings.h"
#include "render/views/axis_transforms.h"

namespace {

// Lays out on recording surfaces, whose fonts are 4/3 pixels per point whatever is installed.
class MainLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_factory = kwl_set_surface_factory(gfx::recording_surface_factory());
        saved_points = INI_font_points;
        INI_font_points = 10;
    }
    void TearDown() override
    {
        INI_font_points = saved_points;
        kwl_set_surface_factory(previous_factory);
    }

    static void expect_covers_client(const KWL_PANE& pane, const KWL_WINDOW& window)
    {
        EXPECT_EQ(pane.window, &window);
        EXPECT_EQ(pane.x0, 0);
        EXPECT_EQ(pane.y0, 0);
        EXPECT_EQ(pane.x1, client_width - 1);
        EXPECT_EQ(pane.y1, client_height - 1);
        EXPECT_EQ(pane.clip_parent, nullptr);
    }

    gfx::SurfaceFactory previous_factory;
    double saved_points = 0;
};

TEST_F(MainLayout, SurfacesAndPanesCoverTheClientArea)
{
    struct CASE {
        int width, height;
        int client_width, client_height;
    };
    const CASE cases[] = {
        {300, 200, 640, 400}, {640, 400, 640, 400}, {639, 401, 640, 401}, {1280, 300, 1280, 400}, {1024, 768, 1024, 768},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        redraw_request = 0;
        layout_main_window_for_client(c.width, c.height);
        EXPECT_EQ(client_width, c.client_width);
        EXPECT_EQ(client_height, c.client_height);
        EXPECT_EQ(redraw_request, 1);
        for (const KWL_WINDOW* window : {frame_window.get(), saved_frame_window.get()}) {
            ASSERT_NE(window, nullptr);
            ASSERT_NE(window->surface, nullptr);
            EXPECT_EQ(window->x_max, c.client_width - 1);
            EXPECT_EQ(window->y_max, c.client_height - 1);
            EXPECT_EQ(window->surface->width(), c.client_width);
            EXPECT_EQ(window->surface->height(), c.client_height);
        }
        EXPECT_NE(frame_window.get(), saved_frame_window.get());
        for (const KWL_PANE* pane : {main_pane.get(), chart_pane.get(), graph_pane.get(), console_pane.get(),
                                     console_text_pane.get(), overlay_pane.get(), export_pane.get()}) {
            ASSERT_NE(pane, nullptr);
            expect_covers_client(*pane, *frame_window);
        }
        expect_covers_client(*saved_frame_pane, *saved_frame_window);
        EXPECT_EQ(axis_pane, graph_pane.get());
    }
}

TEST_F(MainLayout, AxisTransformsFollowTheGraphPane)
{
    layout_main_window_for_client(800, 600);
    axis_x_min = 0;
    axis_x_max = 10;
    EXPECT_DOUBLE_EQ(lin_x_to_pixel(10), 799.5);
    graph_pane->x0 = 100;
    graph_pane->x1 = 300;
    EXPECT_DOUBLE_EQ(lin_x_to_pixel(10), 200.5);
    layout_main_window_for_client(1000, 600);
    EXPECT_DOUBLE_EQ(lin_x_to_pixel(10), 999.5);
}

TEST_F(MainLayout, SurfacesDrawAntialiased)
{
    layout_main_window_for_client(700, 500);
    for (const KWL_PANE* pane : {main_pane.get(), saved_frame_pane.get()}) {
        pane_clear(*pane, 0xFF123456);
        const auto& calls = dynamic_cast<const gfx::RecordingSurface&>(*pane->window->surface).calls();
        ASSERT_FALSE(calls.empty());
        EXPECT_TRUE(calls.back().antialias);
        EXPECT_EQ(calls.back().clip, (gfx::Rect{0, 0, 700, 500}));
    }
}

TEST_F(MainLayout, FontsFollowTheFontSetting)
{
    struct CASE {
        double points;
        float main, large, fixed, small;
    };
    const CASE cases[] = {
        {12, 12, 14, 10, 11},  {6, 6, 10, 10, 9},     {10, 10, 14, 10, 9},   {10.5, 10, 14, 10, 9},
        {8, 8, 12, 10, 9},     {13.9, 13, 14, 10, 12}, {14, 14, 14, 10, 13}, {5, 14, 14, 10, 13},
        {100, 14, 14, 10, 13}, {std::nan(""), 14, 14, 10, 13},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.points);
        INI_font_points = c.points;
        layout_main_window_for_client(640, 400);
        EXPECT_EQ(main_font.point_size, c.main);
        EXPECT_EQ(large_font.point_size, c.large);
        EXPECT_EQ(fixed_font.point_size, c.fixed);
        EXPECT_EQ(small_font.point_size, c.small);
        for (const KWL_FONT* font : {&main_font, &large_font, &fixed_font, &small_font}) {
            EXPECT_TRUE(font->bold);
            EXPECT_EQ(font->family, "Arial");
        }
        // Whole points as pixels; em sizes of 4/3 pixels per point, rounded.
        EXPECT_EQ(main_font_px, static_cast<int>(c.main));
        EXPECT_EQ(large_font_px, static_cast<int>(c.large));
        EXPECT_EQ(small_font_px, static_cast<int>(c.small));
        EXPECT_EQ(main_font_em_px, std::lround(c.main * 4 / 3));
        EXPECT_EQ(large_font_em_px, std::lround(c.large * 4 / 3));
        EXPECT_EQ(small_font_em_px, std::lround(c.small * 4 / 3));
        EXPECT_EQ(fixed_font_em_px, 13);
        EXPECT_EQ(line_pitch, main_font_em_px + 8);
        EXPECT_EQ(label_pitch, line_pitch);
    }
}

// Lays out for the client area of a main window under the offscreen platform.
class MainWindowLayout : public MainLayout {
protected:
    void SetUp() override
    {
        MainLayout::SetUp();
        ASSERT_EQ(kwl_startup("VarnexLayoutTest", true, [] {}), 1);
        ASSERT_TRUE(kwl_create_main_window());
    }
    void TearDown() override
    {
        kwl_shutdown();
        kwl_pump_messages();
        MainLayout::TearDown();
    }
};

TEST_F(MainWindowLayout, FontSizeSteps)
{
    struct CASE {
        double points;
        int steps;
        double result;
    };
    const CASE cases[] = {
        {10, 1, 11},   {10, -1, 9},  {10.5, 1, 12},  {10.5, -1, 10},    {5, 1, 7},         {5, -1, 6},
        {100, 1, 14},  {14, 1, 14},  {6, -1, 6},     {6, 3, 9},         {10, INT_MAX, 14}, {10, INT_MIN, 6},
    };
    ConsoleCapture console;
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << c.points << " " << c.steps);
        INI_font_points = c.points;
        status_text[0] = 0;
        font_size_step(c.steps);
        EXPECT_EQ(INI_font_points, c.result);
        char expected[64];
        std::snprintf(expected, sizeof expected, "Font size: %d points", static_cast<int>(c.result));
        EXPECT_STREQ(status_text, expected);
        EXPECT_EQ(main_font.point_size, static_cast<float>(c.result));
    }
}

TEST_F(MainLayout, TextPalette)
{
    text_palette[0] = 0;
    text_palette[1] = 0x12345678;
    layout_main_window_for_client(640, 400);
    EXPECT_EQ(text_palette[0], 0xFFFFFFFFu);
    EXPECT_EQ(text_palette[1], 0xFF000000u);
    for (int i = 2; i < TEXT_PALETTE_SIZE; ++i)
        EXPECT_EQ(text_palette[i], 0xFF000000u) << i;
}

TEST_F(MainWindowLayout, LaysOutForTheMainWindowsClientArea)
{
    ASSERT_EQ(kwl_set_window_placement_text("", 900, 700, -100000, -100000), 1);
    int width = 0;
    int height = 0;
    kwl_get_client_size(&width, &height);
    layout_main_window();
    EXPECT_EQ(client_width, std::max(width, MIN_CLIENT_WIDTH));
    EXPECT_EQ(client_height, std::max(height, MIN_CLIENT_HEIGHT));
    EXPECT_EQ(export_pane->x1, client_width - 1);
    EXPECT_EQ(export_pane->y1, client_height - 1);
}

}  // namespace
