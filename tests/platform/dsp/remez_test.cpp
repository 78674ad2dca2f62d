// The exchange design: equiripple errors over its bands.
#include "platform/dsp/remez.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

using varnex::dsp::remez_design;

namespace {

double amplitude(const std::vector<double>& h, double f)
{
    double sum = 0;
    const double centre = 0.5 * double(h.size() - 1);
    for (size_t n = 0; n < h.size(); ++n)
        sum += h[n] * std::cos(2 * std::numbers::pi * f * (double(n) - centre));
    return sum;
}

}

TEST(Remez, LowPassErrorIsEquirippleAndWeighted)
{
    const auto result = remez_design(40, {{0.0, 0.1, 1.0, 1.0}, {0.15, 0.5, 0.0, 10.0}}, 16, 40);
    ASSERT_TRUE(result);
    const double delta = result->deviation;
    EXPECT_GT(delta, 0.0);
    double pass_error = 0, stop_error = 0;
    for (int i = 0; i <= 1000; ++i) {
        pass_error = std::max(pass_error, std::fabs(amplitude(result->coefficients, 0.1 * i / 1000) - 1));
        stop_error = std::max(stop_error, std::fabs(amplitude(result->coefficients, 0.15 + 0.35 * i / 1000)));
    }
    // The largest error of each band is the deviation divided by the band's weight (to the
    // resolution of the design grid).
    EXPECT_NEAR(pass_error, delta, 0.01 * delta);
    EXPECT_NEAR(stop_error, delta / 10, 0.001 * delta);
    for (size_t n = 0; n < result->coefficients.size(); ++n)
        EXPECT_NEAR(result->coefficients[n], result->coefficients[40 - n], 1e-12);
}

TEST(Remez, ExactWhenTheTargetIsReachable)
{
    // A constant response is met exactly by a single tap.
    const auto result = remez_design(10, {{0.0, 0.5, 2.0, 1.0}}, 16, 40);
    ASSERT_TRUE(result);
    EXPECT_LT(result->deviation, 1e-9);
    EXPECT_NEAR(result->coefficients[5], 2.0, 1e-9);
    EXPECT_NEAR(result->coefficients[0], 0.0, 1e-9);
}

TEST(Remez, RefusesMalformedDesigns)
{
    EXPECT_FALSE(remez_design(11, {{0.0, 0.2, 1, 1}}, 16, 40));
    EXPECT_FALSE(remez_design(10, {{0.3, 0.2, 1, 1}}, 16, 40));
    EXPECT_FALSE(remez_design(10, {{0.0, 0.3, 1, 1}, {0.2, 0.5, 0, 1}}, 16, 40));
    EXPECT_FALSE(remez_design(10, {{0.0, 0.6, 1, 1}}, 16, 40));
}
