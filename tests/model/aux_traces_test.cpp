// Auxiliary traces: allocation, value formats, lookup by time, mapping and smoothing for drawing,
// the pointer's readout and drag, and the wheel's steps.
#include <gtest/gtest.h>

#include "core/reporting.h"
#include "model/aux_traces.h"

#include <cmath>

namespace {

TEST(AuxTraceFormat, OnlyOneConversionOfADoubleIsUsed)
{
    struct Case {
        const char* format;
        const char* used;
    } cases[] = {
        {"%.1f", "%.1f"},     {"%lf", "%lf"},          {"%+08.3e", "%+08.3e"}, {"%G", "%G"},
        {"%.0f%%", "%.0f%%"}, {"T=%-10.2lg C", "T=%-10.2lg C"},
        {"%s", "%g"},         {"%d", "%g"},            {"%n", "%g"},           {"%*.*f", "%g"},
        {"%.1f %.1f", "%g"},  {"no conversion", "%g"}, {"", "%g"},             {"%", "%g"},
        {"%.3", "%g"},        {"%Lf", "%g"},           {"%%", "%g"},           {"%1$f", "%g"},
        // Width and precision of at most the 17 digits a double carries.
        {"%17.17f", "%17.17f"}, {"%-017.0e", "%-017.0e"}, {"%.000000000000000017g", "%.000000000000000017g"},
        {"%.18f", "%g"},      {"%18f", "%g"},          {"%.999999999f", "%g"}, {"%999999999.1f", "%g"},
        {"%.99999999999999999999f", "%g"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(safe_value_format(c.format), c.used) << c.format;
    EXPECT_STREQ(safe_value_format(nullptr), "%g");

    AUX_TRACE_TABLE table;
    EXPECT_STREQ(table.alloc("a", "%s", "V", 0, 0, 1, 1, 0)->format, "%g");
    EXPECT_STREQ(table.alloc("b", "%.3f", "V", 0, 0, 1, 1, 0)->format, "%.3f");
    // Cut to 31 characters, the conversion is lost: "%g".
    EXPECT_STREQ(table.alloc("c", "..............................%.3f", "V", 0, 0, 1, 1, 0)->format, "%g");
    table.destroy();
}

TEST(AuxTraceTable, NinthTraceAndSecondNameAreRefused)
{
    AUX_TRACE_TABLE table;
    const char* names[] = {"t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8"};
    for (const char* name : names)
        ASSERT_NE(table.alloc(name, "%g", "", 0, 0, 1, 1, 0), nullptr);
    EXPECT_EQ(table.alloc("t9", "%g", "", 0, 0, 1, 1, 0), nullptr);
    table.clear();
    ASSERT_NE(table.alloc("Temp", "%g", "C", 0, 25, 5, 0.5, 0), nullptr);
    EXPECT_EQ(table.alloc("TEMP", "%g", "C", 0, 25, 5, 0.5, 0), nullptr);
    EXPECT_EQ(table.count(), 1);

    hovered_aux_trace = dragged_aux_trace = table.find("temp");
    table.clear();
    EXPECT_EQ(hovered_aux_trace, nullptr);
    EXPECT_EQ(dragged_aux_trace, nullptr);
    table.destroy();
}

class AuxTraceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        trace = table.alloc("Temperature", "%.1f", "C", 0, 25, 5, 1.0, 0);
        ASSERT_NE(trace, nullptr);
    }
    void TearDown() override { table.destroy(); }
    AUX_TRACE_TABLE table;
    AUX_TRACE* trace = nullptr;
};

TEST_F(AuxTraceTest, ValueAtTakesTheNearestPoint)
{
    bool in_range = true;
    EXPECT_EQ(trace->value_at(3, &in_range), 0);
    EXPECT_FALSE(in_range);
    trace->append(0, 20);
    trace->append(10, 21);
    trace->append(20, 23);
    EXPECT_EQ(trace->value_at(-5, &in_range), 20);
    EXPECT_FALSE(in_range);
    EXPECT_EQ(trace->value_at(4, &in_range), 20);
    EXPECT_TRUE(in_range);
    EXPECT_EQ(trace->value_at(16, nullptr), 23);
    EXPECT_EQ(trace->value_at(99, &in_range), 23);
    EXPECT_FALSE(in_range);
    EXPECT_EQ(trace->y_min, 20);
    EXPECT_EQ(trace->y_max, 23);
    EXPECT_EQ(trace->y_last, 23);
}

TEST_F(AuxTraceTest, PointsAreMappedOntoTheYRangeAndSmoothedBothWays)
{
    for (int i = 0; i < 10; ++i)
        trace->append(i, i < 5 ? 20 : 30);
    double t[11];
    double p[11];
    // Ten divisions of 5 around 25 span 0 .. 50 onto -1 .. 1.
    int n = trace->prepare_points(1.5, -1, 7, 1, 10, t, p, 0, 9);
    EXPECT_EQ(trace->top, 50);
    EXPECT_EQ(trace->bottom, 0);
    // From the point before t0 to the first point after t1: 1 .. 8.
    ASSERT_EQ(n, 8);
    EXPECT_EQ(t[0], 1);
    EXPECT_EQ(t[7], 8);
    EXPECT_DOUBLE_EQ(p[0], 20 / 25.0 - 1);   // alpha 1: unsmoothed
    EXPECT_DOUBLE_EQ(p[7], 30 / 25.0 - 1);

    trace->alpha = 0.5;
    trace->one_minus_alpha = 0.5;
    n = trace->prepare_points(-1, -1, 100, 1, 10, t, p, 0, 9);
    ASSERT_EQ(n, 10);
    // Forward and backward passes meet symmetrically about the step.
    EXPECT_NEAR(p[4] + p[5], (20 + 30) / 25.0 - 2, 1e-12);
    EXPECT_GT(p[4], 20 / 25.0 - 1);
    EXPECT_LT(p[5], 30 / 25.0 - 1);
    EXPECT_DOUBLE_EQ(p[0], p[0]);
    EXPECT_NEAR(p[0], 20 / 25.0 - 1, 0.02);

    for (const double span : {0.0, double(NAN), double(INFINITY), 1e308}) {
        trace->span_per_div = span;
        EXPECT_EQ(trace->prepare_points(-1, -1, 100, 1, 10, t, p, 0, 9), 0) << span;
    }
}

TEST_F(AuxTraceTest, PointerRowsGiveValuesAndDragsMoveTheCentre)
{
    trace->append(0, 25);
    double t[2];
    double p[2];
    trace->prepare_points(0, -1, 10, 1, 10, t, p, 0, 0);
    // A graph 500 rows high showing the axis from 1 (top) to -1 (bottom).
    const AUX_PIXEL_SCALE scale{500, 1, -1};
    EXPECT_DOUBLE_EQ(trace->value_at_pixel(0, scale), 50);
    EXPECT_DOUBLE_EQ(trace->value_at_pixel(250, scale), 25);
    EXPECT_DOUBLE_EQ(trace->value_at_pixel(500, scale), 0);

    trace->start_drag(250);
    trace->drag_center(150, scale);   // 100 rows up: the values move up by 10
    EXPECT_DOUBLE_EQ(trace->center, 15);
    trace->drag_center(250, scale);
    EXPECT_DOUBLE_EQ(trace->center, 25);
}

TEST_F(AuxTraceTest, TheWheelStepsAlphaThroughItsTableOrTheSpan)
{
    struct Case {
        double alpha;
        int direction;
        double stepped;
    } cases[] = {
        {0.0001, 1, 0.0001}, {0.12, -1, 0.15}, {0.12, 1, 0.1}, {0.1, 1, 0.09}, {0.1, 0, 0.15},
        {1.0, -1, 1.0},      {1.0, 1, 0.9},    {0.00005, 1, 0.00005}, {2.0, -1, 2.0},
    };
    for (const Case& c : cases) {
        trace->alpha = c.alpha;
        trace->step_alpha_or_span(c.direction, true);
        EXPECT_DOUBLE_EQ(trace->alpha, c.stepped) << c.alpha << " " << c.direction;
        EXPECT_DOUBLE_EQ(trace->one_minus_alpha, 1 - c.stepped);
    }
    trace->alpha = 0.12;
    trace->step_alpha_or_span(1, true);
    EXPECT_STREQ(status_text, "Alpha = 0.1");

    trace->step_alpha_or_span(120, false);
    EXPECT_DOUBLE_EQ(trace->span_per_div, 5 * 0.95);
    trace->step_alpha_or_span(-120, false);
    EXPECT_DOUBLE_EQ(trace->span_per_div, 5 * 0.95 * 1.05);
}

}  // namespace
