#include <cfloat>
#include <cmath>
#include <vector>

#include "chart_layer_fixture.h"
#include "model/display_trace.h"
#include "model/source.h"
#include "render/plot/deviation_traces.h"
#include "render/plot/noise_traces.h"
#include "render/plot/trace_polyline.h"

namespace {

using gfx::CallKind;

constexpr gfx::Argb TRACE = 0xFF123456;

class TraceDrawing : public GraphTest {
protected:
    void SetUp() override
    {
        GraphTest::SetUp();
        arena = std::make_unique<FRAME_ARENA>(state);
        INI_measurement = 'p';
        axis_x_min = 0;
        axis_x_max = 100;
        axis_y_min = -1;
        axis_y_max = 1;
    }
    void TearDown() override
    {
        arena.reset();
        GraphTest::TearDown();
    }

    static std::vector<gfx::DrawCall> polylines() { return calls(CallKind::polyline); }

    std::unique_ptr<FRAME_ARENA> arena;
};

TEST_F(TraceDrawing, SmallTraceLandsWhereTheTransformsPutIt)
{
    const double x[] = {0, 25, 50, 100};
    const double y[] = {0, 1, -0.5, -1};
    std::vector<double> columns(static_cast<size_t>(graph_width), DBL_MAX);
    draw_plot_traces(state, STYLE_HEAVY, TRACE, lin_x_to_pixel, lin_y_to_pixel, x, y, 4, columns.data(), *arena);
    const auto drawn = polylines();
    ASSERT_EQ(drawn.size(), 1u);
    const std::vector<gfx::Point> expected = {
        {GRAPH_X0 + 0, GRAPH_Y0 + 200}, {GRAPH_X0 + 200, GRAPH_Y0 + 0}, {GRAPH_X0 + 400, GRAPH_Y0 + 300},
        {GRAPH_X0 + 800, GRAPH_Y0 + 400}};
    EXPECT_EQ(drawn[0].points, expected);
    EXPECT_EQ(drawn[0].pen.colour, TRACE);
    EXPECT_FLOAT_EQ(drawn[0].pen.width, 1.8f);
    // Columns between points hold the rows of the straight line between them.
    EXPECT_EQ(columns[0], 200);
    EXPECT_EQ(columns[100], 100);
    EXPECT_EQ(columns[300], 150);
    EXPECT_EQ(columns[800], 400);
}

TEST_F(TraceDrawing, PenStylesFollowTheStyleWord)
{
    const double x[] = {0, 100};
    const double y[] = {0, 1};
    draw_plot_traces(state, STYLE_DASHED | STYLE_MEDIUM, TRACE, lin_x_to_pixel, lin_y_to_pixel, x, y, 2, nullptr,
                     *arena);
    draw_plot_traces(state, STYLE_HATCHED | STYLE_DASHED, TRACE, lin_x_to_pixel, lin_y_to_pixel, x, y, 2, nullptr,
                     *arena);
    const auto drawn = polylines();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_FLOAT_EQ(drawn[0].pen.width, 1.3f);
    EXPECT_EQ(drawn[0].pen.dashes, (std::array<float, 4>{5, 2, 15, 4}));
    EXPECT_TRUE(drawn[1].pen.hatched);
    EXPECT_EQ(drawn[1].pen.dashes[0], 0);

    recording().forget_calls();
    draw_plot_traces(state, STYLE_MARK_POINTS, TRACE, lin_x_to_pixel, lin_y_to_pixel, x, y, 2, nullptr, *arena);
    EXPECT_EQ(calls(CallKind::line).size(), 4u);   // an X mark at each point
}

TEST_F(TraceDrawing, DenseTracesBecomeOneStrokePerColumn)
{
    const int n = 50000;
    std::vector<double> x(n), y(n);
    for (int i = 0; i < n; ++i) {
        x[static_cast<size_t>(i)] = 100.0 * i / (n - 1);
        y[static_cast<size_t>(i)] = std::sin(i * 0.37);
    }
    draw_plot_traces(state, 0, TRACE, lin_x_to_pixel, lin_y_to_pixel, x.data(), y.data(), n, nullptr, *arena);
    auto drawn = polylines();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_LE(drawn[0].points.size(), 2u * 801u);
    EXPECT_GE(drawn[0].points.size(), 1600u);
    EXPECT_EQ(drawn[0].points.back().x, GRAPH_X1);

    // Beyond 100,000 points nothing is drawn point by point.
    recording().forget_calls();
    x.resize(100001);
    y.resize(100001, 0.0);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 100.0 * static_cast<double>(i) / 100000;
    draw_plot_traces(state, 0, TRACE, lin_x_to_pixel, lin_y_to_pixel, x.data(), y.data(), 100001, nullptr, *arena);
    EXPECT_TRUE(polylines().empty());
}

TEST_F(TraceDrawing, TraceInOneColumnIsOneLine)
{
    const double x[] = {50, 50.01, 50.02};
    const double y[] = {-1, 1, 0};
    draw_plot_traces(state, 0, TRACE, lin_x_to_pixel, lin_y_to_pixel, x, y, 3, nullptr, *arena);
    EXPECT_TRUE(polylines().empty());
    const auto lines = calls(CallKind::line);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].points[0], (gfx::Point{GRAPH_X0 + 401, GRAPH_Y0 + 401}));
    EXPECT_EQ(lines[0].points[1], (gfx::Point{GRAPH_X0 + 401, GRAPH_Y0 + 201}));
}

TEST_F(TraceDrawing, ColumnArrayIsNeverWrittenPastItsEnd)
{
    // A trace ending in the last column: the column after it lies outside the graph.
    const double x[] = {0, 50, 100};
    const double y[] = {0, 0.5, 1};
    std::vector<double> columns(static_cast<size_t>(graph_width) + 1, DBL_MAX);
    draw_plot_traces(state, 0, TRACE, lin_x_to_pixel, lin_y_to_pixel, x, y, 3, columns.data(), *arena);
    EXPECT_EQ(columns[static_cast<size_t>(graph_width) - 1], 0);
    EXPECT_EQ(columns[static_cast<size_t>(graph_width)], DBL_MAX);

    // Interpolated, and with the last point to the right of the graph.
    const double x2[] = {0, 40, 120};
    std::fill(columns.begin(), columns.end(), DBL_MAX);
    draw_plot_traces(state, STYLE_INTERPOLATE, TRACE, lin_x_to_pixel, lin_y_to_pixel, x2, y, 3, columns.data(),
                     *arena);
    EXPECT_NE(columns[1], DBL_MAX);
    EXPECT_EQ(columns[static_cast<size_t>(graph_width)], DBL_MAX);
}

TEST_F(TraceDrawing, InterpolatedTraceSkipsEqualTimestamps)
{
    const double x[] = {0, 25, 25, 50, 100};
    const double y[] = {0, 0.5, 0.6, 0.5, -1};
    draw_plot_traces(state, STYLE_INTERPOLATE, TRACE, lin_x_to_pixel, lin_y_to_pixel, x, y, 5, nullptr, *arena);
    const auto drawn = polylines();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].points.front(), (gfx::Point{GRAPH_X0 + 1, GRAPH_Y0 + 201}));
    EXPECT_EQ(drawn[0].points.back(), (gfx::Point{GRAPH_X0 + 801, GRAPH_Y0 + 401}));
    for (const gfx::Point& p : drawn[0].points) {
        EXPECT_GE(p.y, GRAPH_Y0);
        EXPECT_LE(p.y, GRAPH_Y1 + 1);
    }

    // The interpolator itself: exact on a straight line, passes through its points.
    const double px[] = {0, 10, 10, 20, 40};
    const double py[] = {0, 10, 99, 20, 40};
    const double queries[] = {0, 5, 10, 15, 30, 40};
    double rows[6] = {};
    ASSERT_TRUE(interpolate_rows(px, py, 5, queries, rows, 6, *arena));
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(rows[i], queries[i], 1e-12) << queries[i];
}

TEST_F(TraceDrawing, HistoryWindowsFadeTowardsThePaleColour)
{
    const uint32_t base = 0xFF000000;
    const uint32_t pale = 0xFFC8C864;
    EXPECT_EQ(history_colour(base, pale, 1, 5), 0xFF505028u);   // 2/5 of the way
    EXPECT_EQ(history_colour(base, pale, 4, 5), pale);
    EXPECT_EQ(history_colour(base, pale, 1, 2), 0xFF646432u);   // f = 1/4 below four windows
}

TEST_F(TraceDrawing, DeviationSetDrawsHistoryErrorBarsAndCurrentWindow)
{
    INI_measurement = 'a';
    axis_x_lo_decade = 0;
    axis_x_hi_decade = 2;
    axis_y_lo_decade = -12;
    axis_y_hi_decade = -10;
    const int saved_bars = INI_xDEV_bars;
    INI_xDEV_bars = 1;
    double tau[] = {1, 10, 100};
    double sigma[] = {1e-11, 3e-12, 1e-12};
    double bars[] = {std::sqrt(2.0), std::sqrt(1.5), std::sqrt(8.0)};
    double* taus[] = {tau, tau};
    double* sigmas[] = {sigma, sigma};
    double* factors[] = {bars, bars};
    int counts[] = {3, 3};
    int styles[] = {0, static_cast<int>(STYLE_HEAVY)};
    XDEV_TRACE_SET set{taus, sigmas, factors, counts, styles, 2, 1};
    draw_trace_set(state, 3, &state->traces[0], set, STYLE_HEAVY, nullptr, *arena);
    INI_xDEV_bars = saved_bars;

    const auto drawn = polylines();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].pen.colour, history_colour(state->colors[3], state->pale_colors[3], 1, 2));
    EXPECT_EQ(drawn[1].pen.colour, state->colors[3]);
    EXPECT_FLOAT_EQ(drawn[1].pen.width, 1.8f);
    EXPECT_EQ(drawn[1].points.front(), (gfx::Point{GRAPH_X0, GRAPH_Y0 + 200}));
    // Two of the three points have factors of sqrt 2 or more: a bar and two caps each.
    EXPECT_EQ(calls(CallKind::line).size(), 6u);
}

TEST_F(TraceDrawing, NoiseRangeTrackingMovesInTensAndKeepsTheSlotAboveMinus200)
{
    SOURCE source;
    PLOT_TRACES& t = state->traces[0];
    t.autoscale_noise = true;
    t.y_min = -180;
    t.y_max = -150;
    source.lf_max_scale = -150;
    source.lf_min_scale = -180;
    track_noise_range(&t, &source, -143.2);
    EXPECT_EQ(t.y_max, -130);
    EXPECT_EQ(source.lf_max_scale, -130);
    track_noise_range(&t, &source, -193);
    EXPECT_EQ(t.y_min, -200);
    track_noise_range(&t, &source, -250);
    EXPECT_EQ(t.y_min, -260);
    EXPECT_EQ(source.lf_min_scale, -200);
    t.autoscale_noise = false;
    track_noise_range(&t, &source, -300);
    EXPECT_EQ(t.y_min, -260);
}

TEST_F(TraceDrawing, NoiseTraceAndFloorFillTheGraphWidth)
{
    INI_measurement = 'P';
    axis_x_lo_decade = 0;
    axis_x_hi_decade = 4;
    axis_y_min = -180;
    axis_y_max = -60;
    std::vector<double> grid(NOISE_IBUFF_SIZE, DBL_MAX);
    std::vector<uint32_t> grid_colours(NOISE_IBUFF_SIZE, TRACE);
    for (int k = 4000; k <= 7000; ++k)
        grid[static_cast<size_t>(k)] = -120;
    std::vector<double> columns(static_cast<size_t>(graph_width) + 1, DBL_MAX);
    draw_noise_trace(state, nullptr, nullptr, 0, lin_y_to_pixel, grid.data(), grid_colours.data(), columns.data(),
                     *arena);
    const auto drawn = polylines();
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn[0].points.front().y, GRAPH_Y0 + 200);
    EXPECT_EQ(columns[400], 200);
    EXPECT_EQ(columns[static_cast<size_t>(graph_width)], DBL_MAX);

    recording().forget_calls();
    auto group = std::make_unique<NOISE_GROUP>();
    group->n_floor_entries = 3;
    const double offsets[] = {10, 100, 1000};
    const double levels[] = {-150, -160, -170};
    std::copy(offsets, offsets + 3, group->floor_offset);
    std::copy(levels, levels + 3, group->floor_level);
    auto visible = std::make_unique<DISPLAY_TRACE>();
    draw_noise_points(state, log_x_to_pixel, lin_y_to_pixel, *group, nullptr, nullptr, 0xFF0000AA, *arena, *visible);
    EXPECT_EQ(visible->count, 401);
    EXPECT_NEAR(visible->offset[0], 10, 0.1);
    EXPECT_NEAR(visible->value[0], -150, 0.5);
    EXPECT_NEAR(visible->offset[200], 100, 1);
    EXPECT_NEAR(visible->value[200], -160, 0.5);
    EXPECT_NEAR(visible->offset[400], 1000, 10);
    EXPECT_NEAR(visible->value[400], -170, 0.5);
    const auto area = polylines();
    ASSERT_EQ(area.size(), 1u);
    EXPECT_EQ(area[0].points.size(), 802u);
    EXPECT_FALSE(area[0].antialias);
}

TEST_F(TraceDrawing, SpurMarksOnlyWhereTheNoiseLevelIsKnown)
{
    INI_measurement = 'P';
    const bool saved = INI_mark_spurs;
    INI_mark_spurs = true;
    axis_x_lo_decade = 0;
    axis_x_hi_decade = 4;
    axis_y_min = -180;
    axis_y_max = -60;
    auto group = std::make_unique<NOISE_GROUP>();
    group->n_spurs = 3;
    group->gain = 0;
    group->spurs[0] = {};
    group->spurs[0].abs_offset = 100;
    group->spurs[0].level = -90;
    group->spurs[0].noise_level = -150;
    group->spurs[1] = group->spurs[0];
    group->spurs[1].noise_level = 0;   // not yet computed
    group->spurs[2] = group->spurs[0];
    group->spurs[2].suppressed = true;
    draw_spur_marks(state, log_x_to_pixel, lin_y_to_pixel, &state->traces[0], *group, TRACE, false);
    EXPECT_EQ(calls(CallKind::line).size(), 2u);
    recording().forget_calls();
    draw_spur_marks(state, log_x_to_pixel, lin_y_to_pixel, &state->traces[0], *group, TRACE, true);
    EXPECT_EQ(calls(CallKind::line).size(), 4u);
    // The background stroke, then the hatch: a diagonal cross, or 50 percent for a heavy trace.
    for (const unsigned style : {STYLE_SOLID, STYLE_SOLID | STYLE_HEAVY}) {
        recording().forget_calls();
        state->traces[0].style = style;
        draw_spur_marks(state, log_x_to_pixel, lin_y_to_pixel, &state->traces[0], *group, TRACE, false);
        const auto lines = calls(CallKind::line);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_FALSE(lines[0].pen.hatched);
        EXPECT_TRUE(lines[1].pen.hatched);
        EXPECT_EQ(lines[1].pen.half_tone, style != STYLE_SOLID);
        EXPECT_EQ(lines[1].pen.width, style != STYLE_SOLID ? 2.4f : 1.5f);
    }
    INI_mark_spurs = saved;
}

}  // namespace
