#include "render/views/loglog_interpolation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "settings/settings.h"

namespace {

// y = 2 x^-1/2 is a straight line on log-log axes, so interpolation is exact.
double power_law(double x) { return 2 / std::sqrt(x); }

class LogLogInterpolate : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_clip_ = INI_clip_xDEV;
        INI_clip_xDEV = false;
        for (int i = 0; i < 4; ++i)
            ys_[i] = power_law(xs_[i]);
    }
    void TearDown() override { INI_clip_xDEV = saved_clip_; }

    double xs_[4] = {0.1, 1, 10, 1000};
    double ys_[4] = {};

private:
    bool saved_clip_ = false;
};

TEST_F(LogLogInterpolate, PointsOnAPowerLaw)
{
    for (double x : {0.1, 0.37, 1.0, 5.0, 64.0, 999.0}) {
        SCOPED_TRACE(x);
        EXPECT_NEAR(loglog_interpolate(xs_, ys_, 4, x, 0) / power_law(x), 1, 1e-12);
    }
    EXPECT_DOUBLE_EQ(loglog_interpolate(xs_, ys_, 4, 0.1, 0), ys_[0]);
    EXPECT_DOUBLE_EQ(loglog_interpolate(xs_, ys_, 4, 1000, 0), ys_[3]);
    EXPECT_DOUBLE_EQ(loglog_interpolate(xs_, ys_, 4, 1000 * (1 + 5e-7), 0), ys_[3]);
}

TEST_F(LogLogInterpolate, NoValue)
{
    EXPECT_EQ(loglog_interpolate(xs_, ys_, 4, 1000 * (1 + 2e-6), 0), NO_TABLE_VALUE);
    EXPECT_EQ(loglog_interpolate(xs_, ys_, 4, 0.09, 0), NO_TABLE_VALUE);
    EXPECT_EQ(loglog_interpolate(xs_, ys_, 4, std::nan(""), 0), NO_TABLE_VALUE);
    EXPECT_EQ(loglog_interpolate(xs_, ys_, 1, 0.1, 0), NO_TABLE_VALUE);
    EXPECT_EQ(loglog_interpolate(nullptr, ys_, 4, 1, 0), NO_TABLE_VALUE);
    EXPECT_EQ(loglog_interpolate(xs_, nullptr, 4, 1, 0), NO_TABLE_VALUE);

    // A zero deviation at either end of the interval has no logarithm.
    ys_[2] = 0;
    EXPECT_EQ(loglog_interpolate(xs_, ys_, 4, 5, 0), NO_TABLE_VALUE);
    EXPECT_EQ(loglog_interpolate(xs_, ys_, 4, 20, 0), NO_TABLE_VALUE);
    EXPECT_NEAR(loglog_interpolate(xs_, ys_, 4, 0.5, 0), power_law(0.5), 1e-12);

    const double zero_xs[] = {0, 1};
    EXPECT_EQ(loglog_interpolate(zero_xs, ys_, 2, 0.5, 0), NO_TABLE_VALUE);
}

TEST_F(LogLogInterpolate, ClippingBelowHalfTheReciprocalBandwidth)
{
    INI_clip_xDEV = true;
    // Bandwidth 1 Hz: intervals starting below 0.49 s give no value.
    EXPECT_EQ(loglog_interpolate(xs_, ys_, 4, 0.5, 1), NO_TABLE_VALUE);
    EXPECT_NEAR(loglog_interpolate(xs_, ys_, 4, 5, 1), power_law(5), 1e-12);
    // Without a bandwidth nothing is clipped.
    EXPECT_NEAR(loglog_interpolate(xs_, ys_, 4, 0.5, 0), power_law(0.5), 1e-12);
}

}  // namespace
