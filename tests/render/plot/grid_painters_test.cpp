#include "render/plot/grid_painters.h"

#include <algorithm>
#include <cmath>

#include "chart_layer_fixture.h"
#include "render/plot/graph_interaction.h"
#include "render/views/label_text.h"

namespace {

using gfx::CallKind;

class GridPainters : public GraphTest {
protected:
    void SetUp() override
    {
        GraphTest::SetUp();
        saved_spot_tau = INI_spot_tau;
        saved_labels = INI_linear_X_labels;
        saved_exp = INI_tau_label_exp;
        INI_tau_label_exp = 0;
    }
    void TearDown() override
    {
        INI_spot_tau = saved_spot_tau;
        INI_linear_X_labels = saved_labels;
        INI_tau_label_exp = saved_exp;
        GraphTest::TearDown();
    }

    static bool is_vertical_at(const gfx::DrawCall& c, int column)
    {
        return c.points[0].x == GRAPH_X0 + column && c.points[1].x == GRAPH_X0 + column &&
               c.points[0].y == GRAPH_Y0 && c.points[1].y == GRAPH_Y1;
    }

    double saved_spot_tau = 0;
    int saved_labels = 0;
    int saved_exp = 0;
};

TEST_F(GridPainters, LogGridDrawsDecadeAndMinorLinesWithTauAndPowerLabels)
{
    INI_measurement = 'a';
    axis_x_lo_decade = 0;
    axis_x_hi_decade = 2;
    axis_y_lo_decade = -12;
    axis_y_hi_decade = -10;
    draw_log_grid(state, 0, 2, -12, -10, log_x_to_pixel, log_y_to_pixel);

    const auto major = calls(CallKind::line, PC_MAJOR_LOG_SCALE);
    const auto minor = calls(CallKind::line, PC_MINOR_LOG_SCALE);
    EXPECT_EQ(major.size(), 3u + 3u);   // three decade columns, three decade rows
    EXPECT_EQ(minor.size(), 16u + 16u); // 2 .. 9 in two decades, both ways
    EXPECT_TRUE(is_vertical_at(major[0], 0));
    EXPECT_TRUE(is_vertical_at(major[1], 400));
    EXPECT_TRUE(is_vertical_at(major[2], 800));
    // 2 x 10^-12 lies log10(2) of a decade above the bottom, 200 pixels per decade.
    const int row = GRAPH_Y0 + static_cast<int>(400 - 200 * std::log10(2.0) + 0.5);
    EXPECT_TRUE(std::any_of(minor.begin(), minor.end(), [&](const gfx::DrawCall& c) {
        return c.points[0].y == row && c.points[1].y == row && c.points[0].x == GRAPH_X0 && c.points[1].x == GRAPH_X1;
    }));
    const std::vector<std::string> expected = {"1s", "10s", "100s", "1E-12", "1E-11", "1E-10"};
    EXPECT_EQ(texts(), expected);
    EXPECT_TRUE(calls(CallKind::line, PC_SPOT_CURSOR).empty());
}

TEST_F(GridPainters, SpotCursorReplacesTheGridLineItCovers)
{
    INI_measurement = 'a';
    axis_x_lo_decade = 0;
    axis_x_hi_decade = 2;
    axis_y_lo_decade = -12;
    axis_y_hi_decade = -10;
    INI_spot_tau = 10;
    draw_log_grid(state, 0, 2, -12, -10, log_x_to_pixel, log_y_to_pixel);
    EXPECT_TRUE(calls(CallKind::line, PC_SPOT_CURSOR).empty()) << "hidden with the legend field";

    recording().forget_calls();
    state->spot_cursor_active = true;
    draw_log_grid(state, 0, 2, -12, -10, log_x_to_pixel, log_y_to_pixel);
    const auto dashes = calls(CallKind::line, PC_SPOT_CURSOR);
    ASSERT_FALSE(dashes.empty());
    for (const gfx::DrawCall& c : dashes) {
        EXPECT_EQ(c.points[0].x, GRAPH_X0 + 400);
        EXPECT_LE(c.points[1].y - c.points[0].y, client_height / 100);
    }
    EXPECT_EQ(calls(CallKind::line, PC_MAJOR_LOG_SCALE).size(), 2u + 3u);
}

TEST_F(GridPainters, LinearGridLabelsTheMiddleRowAsZero)
{
    INI_measurement = 'f';
    axis_x_min = 0;
    axis_x_max = 1000;
    axis_y_min = -4e-11;
    axis_y_max = 4e-11;
    draw_linear_grid(state, 0, 1000, -4e-11, 4e-11, 10, 8, lin_x_to_pixel, lin_y_to_pixel, elapsed_time_text,
                     "%+0.2lE", nullptr);
    const auto lines = calls(CallKind::line, PC_BLACK_TEXT);
    ASSERT_EQ(lines.size(), 9u + 11u);
    for (const gfx::DrawCall& c : lines)
        EXPECT_EQ(c.pen.dashes, (std::array<float, 4>{1, 3, 0, 0}));
    EXPECT_EQ(lines[0].points[0].y, GRAPH_Y1);
    EXPECT_EQ(lines[8].points[0].y, GRAPH_Y0);

    const auto zero = calls(CallKind::text, PC_LABEL_TEXT);
    ASSERT_EQ(zero.size(), 1u);
    EXPECT_EQ(zero[0].text, "0");
    const auto labels = calls(CallKind::text, PC_BLACK_TEXT);
    EXPECT_EQ(labels[0].text, "-4E-11");
    EXPECT_EQ(labels[7].text, "+4E-11");

    // Unlocked Y in a zoom of the same family: the zero label is ordinary text.
    recording().forget_calls();
    INI_zoom_unlock_Y = true;
    state->zoom_view = 'p';
    draw_linear_grid(state, 0, 1000, -4e-11, 4e-11, 10, 8, lin_x_to_pixel, lin_y_to_pixel, elapsed_time_text,
                     "%+0.2lE", nullptr);
    EXPECT_TRUE(calls(CallKind::text, PC_LABEL_TEXT).empty());
}

TEST_F(GridPainters, SpectrumSpanUnderFiveDbStillGetsOneDivision)
{
    INI_measurement = 'F';
    axis_x_min = 1000;
    axis_x_max = 11000;
    axis_y_min = -3;
    axis_y_max = 0;
    draw_view_grid(state, 'F', lin_x_to_pixel, lin_y_to_pixel);
    std::vector<int> rows;
    for (const gfx::DrawCall& c : calls(CallKind::line, PC_BLACK_TEXT)) {
        if (c.points[0].y == c.points[1].y)
            rows.push_back(c.points[0].y);
    }
    EXPECT_EQ(rows, (std::vector<int>{GRAPH_Y1, GRAPH_Y0}));
    const auto words = texts();
    EXPECT_NE(std::find(words.begin(), words.end(), "-3 dBm"), words.end());
    EXPECT_NE(std::find(words.begin(), words.end(), "1 kHz"), words.end());
}

TEST_F(GridPainters, CrowdedXLabelsAreSkippedNotMoved)
{
    INI_measurement = 'p';
    INI_linear_X_labels = 's';
    axis_x_min = 0;
    axis_x_max = 100;
    axis_y_min = -1;
    axis_y_max = 1;
    // 80 pixels per division: labels of 4 characters (32 pixels wide) plus the main font's gap
    // fit; with 100 divisions (8 pixels each) only every few fit.
    draw_linear_grid(state, 0, 100, -1, 1, 100, 2, lin_x_to_pixel, lin_y_to_pixel, elapsed_time_text, "%+0.2lEs",
                     nullptr);
    std::vector<gfx::DrawCall> x_labels;
    for (const gfx::DrawCall& c : calls(CallKind::text))
        if (c.y > GRAPH_Y1)
            x_labels.push_back(c);
    ASSERT_GT(x_labels.size(), 2u);
    ASSERT_LT(x_labels.size(), 101u);
    EXPECT_EQ(x_labels[0].text, "0s");
    for (size_t i = 1; i < x_labels.size(); ++i) {
        const double previous_right = x_labels[i - 1].x + kwl_text_width(main_font, x_labels[i - 1].text.c_str(), true);
        EXPECT_GE(x_labels[i].x + 1, previous_right + main_font_px);
    }
}

TEST_F(GridPainters, LongSpansInDaysShowOnlyTheDays)
{
    INI_measurement = 'p';
    INI_linear_X_labels = 'H';
    const double twelve_days = 12 * 86400.0;
    axis_x_min = 0;
    axis_x_max = twelve_days;
    axis_y_min = -1;
    axis_y_max = 1;
    draw_linear_grid(state, 0, twelve_days, -1, 1, 4, 2, lin_x_to_pixel, lin_y_to_pixel, elapsed_time_text,
                     "%+0.2lEs", nullptr);
    int day_labels = 0;
    for (const gfx::DrawCall& c : calls(CallKind::text)) {
        if (c.y > GRAPH_Y1 && c.text.find('d') != std::string::npos) {
            EXPECT_EQ(c.text.back(), 'd') << c.text;
            ++day_labels;
        }
    }
    EXPECT_GE(day_labels, 3);
}

TEST_F(GridPainters, FrequencyGridMarksNoiseMarkersWithDashesAndTriangles)
{
    INI_measurement = 'P';
    const int saved_table = INI_table;
    const int saved_source = INI_selected_source;
    INI_table = 1;
    INI_selected_source = 2;
    axis_x_lo_decade = 0;
    axis_x_hi_decade = 4;
    axis_y_min = -180;
    axis_y_max = -60;
    noise_markers[0] = 100;
    draw_view_grid(state, 'P', log_x_to_pixel, lin_y_to_pixel);
    noise_markers[0] = 0;
    INI_table = saved_table;
    INI_selected_source = saved_source;

    const auto marker = calls(CallKind::line, PC_TRACE_1 + 2);
    ASSERT_FALSE(marker.empty());
    const int h = client_width / 200;
    int triangle_rows = 0;
    for (const gfx::DrawCall& c : marker) {
        if (c.points[0].y == c.points[1].y)
            ++triangle_rows;
        else
            EXPECT_EQ(c.points[0].x, GRAPH_X0 + 400);
    }
    EXPECT_EQ(triangle_rows, h);
    // The 100 Hz decade line is replaced by the marker: four decade lines and twelve dB rows.
    EXPECT_EQ(calls(CallKind::line, PC_MAJOR_LOG_SCALE).size(), 4u + 13u);
    const auto words = texts();
    EXPECT_NE(std::find(words.begin(), words.end(), "-120"), words.end());
}

}  // namespace
