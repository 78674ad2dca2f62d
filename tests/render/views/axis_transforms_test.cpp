#include "render/views/axis_transforms.h"

#include "render/panes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// A graph of W = 400 and H = 300 pixels, decades 1e-3 .. 1e2 across and 1e-12 .. 1e-8 down,
// linear ranges -5 .. 15 across and 2 .. 3 down.
class AxisTransforms : public ::testing::Test {
protected:
    void SetUp() override
    {
        pane.x0 = 10;
        pane.y0 = 20;
        pane.x1 = 410;
        pane.y1 = 320;
        axis_pane = &pane;
        graph_width = 401;
        axis_x_lo_decade = -3;
        axis_x_hi_decade = 2;
        axis_y_lo_decade = -12;
        axis_y_hi_decade = -8;
        axis_x_min = -5;
        axis_x_max = 15;
        axis_y_min = 2;
        axis_y_max = 3;
    }
    void TearDown() override { axis_pane = nullptr; }

    KWL_PANE pane;
};

TEST_F(AxisTransforms, EdgesOfTheGraph)
{
    EXPECT_DOUBLE_EQ(log_x_to_pixel(1e-3), 0.5);
    EXPECT_DOUBLE_EQ(log_x_to_pixel(1e2), 400.5);
    EXPECT_DOUBLE_EQ(log_x_to_pixel(1), 240.5);
    EXPECT_DOUBLE_EQ(log_y_to_pixel(1e-8), 0.5);
    EXPECT_DOUBLE_EQ(log_y_to_pixel(1e-12), 300.5);
    EXPECT_DOUBLE_EQ(log_y_to_pixel(1e-10), 150.5);
    EXPECT_DOUBLE_EQ(lin_x_to_pixel(-5), 0.5);
    EXPECT_DOUBLE_EQ(lin_x_to_pixel(15), 400.5);
    EXPECT_DOUBLE_EQ(lin_y_to_pixel(3), 0.5);
    EXPECT_DOUBLE_EQ(lin_y_to_pixel(2), 300.5);
    EXPECT_DOUBLE_EQ(pixel_to_lin_y(0), 3);
    EXPECT_DOUBLE_EQ(pixel_to_log_y(300), 1e-12);
}

TEST_F(AxisTransforms, ValuesRoundTripThroughPixels)
{
    for (double v : {1e-3, 2.5e-3, 0.07, 1.0, 3.3, 99.0}) {
        SCOPED_TRACE(v);
        EXPECT_NEAR(pixel_to_log_x_raw(log_x_to_pixel(v) - 0.5) / v, 1, 1e-12);
        EXPECT_NEAR(pixel_to_log_x(log_x_to_pixel(v) - 0.5) / v, 1, 1e-12);
    }
    for (double v : {1e-12, 4e-11, 1e-9, 7.7e-9}) {
        SCOPED_TRACE(v);
        EXPECT_NEAR(pixel_to_log_y(log_y_to_pixel(v) - 0.5) / v, 1, 1e-12);
    }
    for (double v : {-5.0, -1.25, 0.0, 7.5, 15.0, 40.0}) {
        SCOPED_TRACE(v);
        EXPECT_NEAR(pixel_to_lin_x(lin_x_to_pixel(v) - 0.5), v, 1e-12);
    }
    for (double v : {2.0, 2.125, 2.9, 3.0, -1.0}) {
        SCOPED_TRACE(v);
        EXPECT_NEAR(pixel_to_lin_y(lin_y_to_pixel(v) - 0.5), v, 1e-12);
    }
}

TEST_F(AxisTransforms, MouseColumnsAreClampedToTheGraph)
{
    EXPECT_DOUBLE_EQ(pixel_to_log_x(-5), pixel_to_log_x(0));
    EXPECT_DOUBLE_EQ(pixel_to_log_x(0), 1e-3);
    EXPECT_DOUBLE_EQ(pixel_to_log_x(5000), pixel_to_log_x_raw(400));
    EXPECT_GT(pixel_to_log_x_raw(5000), pixel_to_log_x(5000));
}

TEST_F(AxisTransforms, ZeroWidthLinearAxesAreWidenedAroundTheirValue)
{
    axis_x_min = axis_x_max = 5;
    axis_y_min = axis_y_max = 0;
    const double x = lin_x_to_pixel(5);
    const double y = lin_y_to_pixel(0);
    EXPECT_NEAR(x, 200.5, 1e-6);
    EXPECT_NEAR(y, 150.5, 1e-6);
    EXPECT_NEAR(pixel_to_lin_x(x - 0.5), 5, 1e-12);
    EXPECT_NEAR(pixel_to_lin_y(y - 0.5), 0, 1e-12);
    // Values off the widened span stay finite and bounded.
    EXPECT_DOUBLE_EQ(lin_x_to_pixel(1e300), PIXEL_LIMIT);
    EXPECT_DOUBLE_EQ(lin_y_to_pixel(-1e6), PIXEL_LIMIT);

    // The reset state of the range finder (ends at plus and minus the largest double).
    axis_x_min = std::numeric_limits<double>::max();
    axis_x_max = -std::numeric_limits<double>::max();
    EXPECT_TRUE(std::isfinite(lin_x_to_pixel(1)));
    EXPECT_TRUE(std::isfinite(pixel_to_lin_x(10)));
}

TEST_F(AxisTransforms, EqualDecadesSpanOneDecade)
{
    axis_x_lo_decade = axis_x_hi_decade = 3;
    EXPECT_DOUBLE_EQ(log_x_to_pixel(1e3), 0.5);
    EXPECT_DOUBLE_EQ(log_x_to_pixel(1e4), 400.5);
    EXPECT_DOUBLE_EQ(pixel_to_log_x_raw(400), 1e4);
}

TEST_F(AxisTransforms, NonPositiveValuesLieFarBelowALogAxis)
{
    for (double v : {0.0, -1.0, std::nan("")}) {
        SCOPED_TRACE(v);
        EXPECT_DOUBLE_EQ(log_x_to_pixel(v), -PIXEL_LIMIT);
        EXPECT_DOUBLE_EQ(log_y_to_pixel(v), PIXEL_LIMIT);
    }
    EXPECT_DOUBLE_EQ(lin_x_to_pixel(std::nan("")), -PIXEL_LIMIT);
}

TEST_F(AxisTransforms, EmptyOrMissingPaneDividesByNothingSmallerThanOne)
{
    pane.x0 = pane.x1 = 5;
    pane.y0 = pane.y1 = 5;
    EXPECT_DOUBLE_EQ(pixel_to_lin_x(0), -5);
    EXPECT_TRUE(std::isfinite(pixel_to_lin_y(3)));
    EXPECT_TRUE(std::isfinite(pixel_to_log_y(3)));
    EXPECT_DOUBLE_EQ(lin_x_to_pixel(7), 0.5);
    axis_pane = nullptr;
    EXPECT_DOUBLE_EQ(pixel_to_lin_x(0), -5);
    EXPECT_DOUBLE_EQ(lin_y_to_pixel(2), 0.5);
}

}  // namespace
