#include "render/plot/axis_ranges.h"

#include <cmath>

#include "core/console_capture.h"
#include "chart_layer_fixture.h"
#include "model/limit_masks.h"

namespace {

double fake_now = 0;
double fake_clock() { return fake_now; }

class AxisRanges : public GraphTest {
protected:
    void SetUp() override
    {
        GraphTest::SetUp();
        previous_clock = set_axis_clock(fake_clock);
    }
    void TearDown() override
    {
        set_axis_clock(previous_clock);
        GraphTest::TearDown();
    }

    PLOT_TRACES& deviation_plot(int x_lo, int x_hi, int y_lo, int y_hi)
    {
        PLOT_TRACES& t = state->traces[0];
        t.dev_ready = true;
        t.tau0 = 1;
        t.x_lo_decade = x_lo;
        t.x_hi_decade = x_hi;
        t.y_lo_decade = y_lo;
        t.y_hi_decade = y_hi;
        return t;
    }

    PLOT_TRACES& phase_plot(double x_min, double x_max, double y_min, double y_max)
    {
        PLOT_TRACES& t = state->traces[1];
        t.LIN.n = 2;
        t.tau0 = 1;
        t.x_min = x_min;
        t.x_max = x_max;
        t.y_min = y_min;
        t.y_max = y_max;
        return t;
    }

    // One frame of the ADEV view at the given time; the frame renderer keeps its decades.
    void adev_frame(double now, int y_lo, int y_hi)
    {
        fake_now = now;
        INI_measurement = 'a';
        deviation_plot(0, 3, y_lo, y_hi);
        autorange_axes(state, true);
        last_graph_view = 'a';
        prev_y_lo_decade = axis_y_lo_decade;
        prev_y_hi_decade = axis_y_hi_decade;
    }

    AXIS_CLOCK previous_clock = nullptr;
};

TEST_F(AxisRanges, DeviationViewTakesThePlotDecadesAndTheirPowers)
{
    INI_measurement = 'a';
    deviation_plot(-1, 3, -12, -10);
    autorange_axes(state, false);
    EXPECT_TRUE(state->graph_valid);
    EXPECT_EQ(axis_x_lo_decade, -1);
    EXPECT_EQ(axis_x_hi_decade, 3);
    EXPECT_EQ(axis_y_lo_decade, -12);
    EXPECT_EQ(axis_y_hi_decade, -10);
    EXPECT_DOUBLE_EQ(axis_x_min, 0.1);
    EXPECT_DOUBLE_EQ(axis_x_max, 1000);
    EXPECT_DOUBLE_EQ(axis_y_min, 1e-12);
    EXPECT_DOUBLE_EQ(axis_y_max, 1e-10);
}

TEST_F(AxisRanges, MaskLineTopExactlyOnADecadeDoesNotRaiseIt)
{
    INI_measurement = 'a';
    autorange_axes(state, false);
    LIMIT_LINE line{};
    line.min_x = 1;
    line.max_x = 1000;
    line.min_y = 3.2e-12;
    line.max_y = 1e-10;
    axis_x_lo_decade = axis_y_lo_decade = 1000;
    axis_x_hi_decade = axis_y_hi_decade = -1000;
    widen_axes_for_mask_line(line, 'a');
    EXPECT_EQ(axis_x_lo_decade, 0);
    EXPECT_EQ(axis_x_hi_decade, 3);
    EXPECT_EQ(axis_y_lo_decade, -12);
    EXPECT_EQ(axis_y_hi_decade, -10);

    // A mask of zero or negative values on a log axis gives a decade far off the scale, never
    // the undefined conversion of minus infinity.
    line.min_x = 0;
    line.min_y = -1;
    widen_axes_for_mask_line(line, 'a');
    EXPECT_LT(axis_x_lo_decade, -300);
    EXPECT_LT(axis_y_lo_decade, -300);
}

TEST_F(AxisRanges, ZeroOrNegativeValuesNeverReachTheDecadesUnguarded)
{
    // A zoom rectangle that reaches 0 on a log axis.
    INI_measurement = 'a';
    deviation_plot(0, 3, -12, -10);
    state->zoom_view = 'a';
    state->zoom.x0 = 0;
    state->zoom.x1 = 10;
    state->zoom.y0 = -1;
    state->zoom.y1 = 1e-10;
    autorange_axes(state, false);
    EXPECT_EQ(axis_x_lo_decade, -9);
    EXPECT_EQ(axis_x_hi_decade, 2);
    EXPECT_EQ(axis_y_hi_decade, -9);
    EXPECT_GE(axis_y_min, 0);

    // Corrupt plot decades fall back to the default ranges with one warning each.
    ConsoleCapture console;
    state->zoom_view = '0';
    deviation_plot(-400, 3, -325, -10);
    autorange_axes(state, false);
    EXPECT_EQ(axis_x_lo_decade, 1);
    EXPECT_EQ(axis_x_hi_decade, 5);
    EXPECT_EQ(axis_y_lo_decade, -15);
    EXPECT_EQ(axis_y_hi_decade, -7);
    EXPECT_NE(console.take().find("(Invalid or corrupt data)"), std::string::npos);
}

TEST_F(AxisRanges, DeviationZoomWidensToWholeDecades)
{
    INI_measurement = 'a';
    deviation_plot(-3, 3, -12, -10);
    state->zoom_view = 'm';
    state->zoom.x0 = 0.13;
    state->zoom.x1 = 0.87;
    state->zoom.y0 = 2e-12;
    state->zoom.y1 = 5e-11;
    autorange_axes(state, false);
    EXPECT_EQ(axis_x_lo_decade, -1);
    EXPECT_EQ(axis_x_hi_decade, 0);
    EXPECT_DOUBLE_EQ(axis_x_min, 0.1);
    EXPECT_DOUBLE_EQ(axis_x_max, 1);
    EXPECT_EQ(axis_y_lo_decade, -12);
    EXPECT_EQ(axis_y_hi_decade, -10);
}

TEST_F(AxisRanges, NoiseViewIsClippedToItsGrid)
{
    INI_measurement = 'P';
    PLOT_TRACES& t = state->traces[2];
    t.XPN.present = true;
    t.x_lo_decade = -6;
    t.x_hi_decade = 10;
    t.y_min = -180;
    t.y_max = -60;
    autorange_axes(state, false);
    EXPECT_EQ(axis_x_lo_decade, -4);
    EXPECT_EQ(axis_x_hi_decade, 8);
    EXPECT_DOUBLE_EQ(axis_x_max, 1e8);
    EXPECT_DOUBLE_EQ(axis_y_min, -180);
    EXPECT_DOUBLE_EQ(axis_y_max, -60);

    // A zoom takes whole tens of dB around its rows.
    state->zoom_view = 'P';
    state->zoom.x0 = 15;
    state->zoom.x1 = 2000;
    state->zoom.y0 = -143;
    state->zoom.y1 = -88;
    autorange_axes(state, false);
    EXPECT_EQ(axis_x_lo_decade, 1);
    EXPECT_EQ(axis_x_hi_decade, 4);
    EXPECT_DOUBLE_EQ(axis_y_min, -150);
    EXPECT_DOUBLE_EQ(axis_y_max, -80);
}

TEST_F(AxisRanges, PhaseViewYIsTheNarrowestSymmetricRangeThatHoldsTheData)
{
    struct CASE {
        double lo, hi, expected;
    };
    const CASE cases[] = {{5, 6, 10}, {-3, 2, 5}, {-0.2, 0.2, 0.25}, {-4e-11, 3e-11, 5e-11}, {0.9, 1.0, 2.5}};
    INI_measurement = 'p';
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.lo);
        phase_plot(0, 100, c.lo, c.hi);
        autorange_axes(state, false);
        EXPECT_DOUBLE_EQ(axis_y_max, c.expected);
        EXPECT_DOUBLE_EQ(axis_y_min, -c.expected);
    }
}

TEST_F(AxisRanges, PhaseViewEndsAtWholeTenthsOfTheLastDecadeWithoutDrift)
{
    struct CASE {
        double value, expected;
    };
    const CASE cases[] = {{3456, 3500}, {3500, 3500}, {0.3, 0.3}, {0.7, 0.7}, {0.29, 0.29}, {0.00123, 0.0013},
                          {99.1, 100}, {1e6, 1e6}, {0, 0}, {-5, 0}};
    for (const CASE& c : cases)
        EXPECT_EQ(round_up_axis_end(c.value), c.expected) << c.value;

    INI_measurement = 'f';
    phase_plot(12.7, 3456, -1, 1);
    autorange_axes(state, false);
    EXPECT_EQ(axis_x_min, 12);
    EXPECT_EQ(axis_x_max, 3500);
    EXPECT_EQ(shown_x_max, 3456);
}

TEST_F(AxisRanges, OneSampleAtTimeZeroGetsAnAxisOfNonZeroWidth)
{
    INI_measurement = 'p';
    PLOT_TRACES& t = phase_plot(0, 0, -1e-6, 1e-6);
    t.LIN.n = 1;
    autorange_axes(state, true);
    ASSERT_TRUE(std::isfinite(axis_x_min));
    ASSERT_TRUE(std::isfinite(axis_x_max));
    EXPECT_LT(axis_x_min, 0);
    EXPECT_GT(axis_x_max, 0);
    EXPECT_EQ(linear_axis(axis_x_min, axis_x_max).span, axis_x_max - axis_x_min);
    EXPECT_TRUE(std::isfinite(lin_x_to_pixel(0)));

    // All values zero: the Y range too is widened rather than left at zero width.
    t.y_min = t.y_max = 0;
    autorange_axes(state, true);
    EXPECT_LT(axis_y_min, 0);
    EXPECT_GT(axis_y_max, 0);
}

TEST_F(AxisRanges, PhaseZoomTakesTheAutomaticYRangeOnlyWhenCapturing)
{
    INI_measurement = 'p';
    phase_plot(0, 100, -3, 2);
    state->zoom_view = 'w';
    state->view_changed = 1;
    state->zoom.x0 = 10;
    state->zoom.x1 = 20;
    state->zoom.y0 = 7;
    state->zoom.y1 = 8;
    autorange_axes(state, false);
    EXPECT_EQ(state->zoom.y0, 7);
    EXPECT_EQ(axis_x_min, 10);
    EXPECT_EQ(axis_x_max, 20);
    autorange_axes(state, true);
    EXPECT_EQ(state->zoom.y0, -3);
    EXPECT_EQ(state->zoom.y1, 2);
    EXPECT_EQ(state->view_changed, 0);
    EXPECT_DOUBLE_EQ(state->zoom.y_step, 5.0 / (GRAPH_Y1 - GRAPH_Y0));
    EXPECT_EQ(axis_y_min, -5);

    // The Scroll Lock latch holds Y.
    state->latch_view = 'p';
    state->latched_y_min = -1;
    state->latched_y_max = 3;
    autorange_axes(state, true);
    EXPECT_EQ(axis_y_min, -1);
    EXPECT_EQ(axis_y_max, 3);
}

TEST_F(AxisRanges, MinimumZoomSpanIsFiveSampleIntervals)
{
    INI_measurement = 'p';
    phase_plot(0, 100, -1, 1).tau0 = 0.5;
    autorange_axes(state, false);
    state->zoom.x0 = 10;
    state->zoom.x1 = 11;
    apply_min_zoom_span(state);
    EXPECT_EQ(state->zoom.x0, 8.5);
    EXPECT_EQ(state->zoom.x1, 11);
    state->zoom.x0 = 0;
    state->zoom.x1 = 1;
    apply_min_zoom_span(state);
    EXPECT_EQ(state->zoom.x0, 0);
    EXPECT_EQ(state->zoom.x1, 2.5);
}

TEST_F(AxisRanges, DeviationDecadesChangeDirectionOnlyAfterFiveSeconds)
{
    t_last_narrowing = t_last_widening = 95;
    adev_frame(100, -12, -10);
    EXPECT_EQ(axis_y_hi_decade, -10);

    struct STEP {
        double now;
        int data_hi;
        int shown_hi;
    };
    const STEP steps[] = {
        {100, -9, -9},    // widening at once: no narrowing in the last 5 s
        {101, -10, -9},   // narrowing held: 1 s after the widening
        {102, -8, -8},    // further widening passes at once
        {106.9, -10, -8}, // still held
        {107, -10, -10},  // 5 s after the last widening
        {108, -9, -10},   // widening held for 5 s after that narrowing
        {111.5, -9, -10},
        {112, -9, -9},
    };
    for (const STEP& s : steps) {
        SCOPED_TRACE(s.now);
        adev_frame(s.now, -12, s.data_hi);
        EXPECT_EQ(axis_y_lo_decade, -12);
        EXPECT_EQ(axis_y_hi_decade, s.shown_hi);
    }
}

TEST_F(AxisRanges, SelectionPixelsFollowTheTransforms)
{
    INI_measurement = 'p';
    phase_plot(0, 100, -3, 2);
    state->select_view = 'f';
    state->selection.x0 = 25;
    state->selection.x1 = 50;
    autorange_axes(state, true);
    EXPECT_EQ(state->selection.y0, -5);
    EXPECT_EQ(state->selection.y1, 5);
    EXPECT_EQ(state->selection_px.x0, 200);
    EXPECT_EQ(state->selection_px.x1, 400);
    EXPECT_EQ(state->selection_px.y0, 400);
    EXPECT_EQ(state->selection_px.y1, 0);
}

}  // namespace
