#include "core/number_helpers.h"

#include "console_capture.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

TEST(NumberHelpers, RoundsHalfAwayFromZero)
{
    EXPECT_EQ(round_to_i32(2.5), 3);
    EXPECT_EQ(round_to_i32(-2.5), -3);
    EXPECT_EQ(round_to_i32(2.4999), 2);
    EXPECT_EQ(round_to_i64(-7.5), -8);
    EXPECT_EQ(round_to_i64(1e15 + 0.5), 1000000000000001);
    // The largest double below one half must not be rounded up by an added 0.5.
    EXPECT_EQ(round_to_i64(0.49999999999999994), 0);
    EXPECT_EQ(round_to_i64(4503599627370497.0), 4503599627370497);
    EXPECT_DOUBLE_EQ(round_to_step(7, 5), 5);
    EXPECT_DOUBLE_EQ(round_to_step(7.5, 5), 10);
    EXPECT_DOUBLE_EQ(round_to_step(-7.5, 5), -10);
}

TEST(NumberHelpers, RoundingSaturatesOutOfRangeAndNaN)
{
    EXPECT_EQ(round_to_i32(3e9), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(round_to_i32(-3e9), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(round_to_i64(1e300), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(round_to_i64(-INFINITY), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(round_to_i64(NAN), 0);
    EXPECT_EQ(round_to_i32(-2147483648.0), std::numeric_limits<int32_t>::min());
}

TEST(NumberHelpers, DecadeOfEveryKindOfNumber)
{
    struct Case {
        double x;
        int32_t decade;
    };
    const Case cases[] = {
        {1, 0},       {9.99, 0},  {10, 1},        {999.9, 2},   {0.05, -2},
        {5e-324, -324}, {DBL_MAX, 308},
        {0, DECADE_OF_NONPOSITIVE}, {-0.0, DECADE_OF_NONPOSITIVE}, {-5, DECADE_OF_NONPOSITIVE},
        {NAN, DECADE_OF_NONPOSITIVE}, {INFINITY, DECADE_OF_INFINITY},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decade_of(c.x), c.decade) << c.x;
    EXPECT_LT(DECADE_OF_NONPOSITIVE, decade_of(5e-324));
    EXPECT_GT(DECADE_OF_INFINITY, decade_of(DBL_MAX));
}

TEST(NumberHelpers, ClampAndInterpolation)
{
    EXPECT_EQ(clamp_double(NAN, 1, 2), 1);
    EXPECT_EQ(clamp_double(0.5, 1, 2), 1);
    EXPECT_EQ(clamp_double(2.5, 1, 2), 2);
    EXPECT_EQ(clamp_double(1.5, 1, 2), 1.5);
    EXPECT_DOUBLE_EQ(lerp(2.5, 2, 3, 10, 20), 15);
    EXPECT_DOUBLE_EQ(log_lerp(10, 1, 100, 0, 40), 20);
}

TEST(NumberHelpers, MeanAndItsEmptyCase)
{
    const double values[] = {1, 2, 3, 6};
    EXPECT_DOUBLE_EQ(array_mean(values, 4), 3);
    ConsoleCapture console;
    EXPECT_EQ(array_mean(values, 0), 0);
    EXPECT_NE(console.take().find("array_mean"), std::string::npos);
}

TEST(NumberHelpers, SwapsPointers)
{
    int a = 1, b = 2;
    int* pa = &a;
    int* pb = &b;
    swap_pointers(pa, pb);
    EXPECT_EQ(*pa, 2);
    EXPECT_EQ(*pb, 1);
}
