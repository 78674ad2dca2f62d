// Rounding half away from zero.
#include "core/rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(Rounding, HalvesGoAwayFromZero)
{
    struct {
        double x;
        int64_t expected;
    } cases[] = {
        {0.5, 1}, {-0.5, -1}, {1.5, 2}, {-2.5, -3}, {2.4999, 2}, {-2.4999, -2},
        {0.49999999999999994, 0}, {32766.5, 32767}, {-16383.5, -16384}, {0.0, 0},
        {4503599627370497.0, 4503599627370497}, {1e300, std::numeric_limits<int64_t>::max()},
        {-1e300, std::numeric_limits<int64_t>::min()}, {NAN, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(round_to_i64(c.x), c.expected) << c.x;
}
