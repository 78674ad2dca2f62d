#include "calvaro/device/tone_measurement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double NB = 248890.70652173914;

TEST(ToneMeasurement, AToneOffItsTuningStartingAtAnyPhaseReadsWithinAMillihertz)
{
    // 3.7 Hz above the tuned 10 MHz, starting at 2.5 rad, for 500 ms: the starting angle is not
    // a step (taken as one it would read about 1 Hz off).
    TONE_MEASUREMENT m;
    const int n = static_cast<int>(NB / 2);
    for (int k = 0; k < n; ++k) {
        const double phase = 2.5 + 2 * std::numbers::pi * 3.7 * k / NB;
        const double iq[4][2] = {{0.5 * std::cos(phase), 0.5 * std::sin(phase)}, {0, 0}, {0, 0}, {0, 0}};
        m.add(iq, 0x1);
    }
    double f = 0;
    double level = 0;
    ASSERT_TRUE(m.result(0, NB, -0.00984267, 10e6, &f, &level));
    EXPECT_NEAR(f, 10e6 + 3.7 - 0.00984267, 1e-3);
    EXPECT_NEAR(level, 20 * std::log10(0.5), 1e-9);
}

TEST(ToneMeasurement, FewerThanTwoSamplesChangeNothing)
{
    TONE_MEASUREMENT m;
    double f = 123;
    double level = 456;
    EXPECT_FALSE(m.result(0, NB, 0, 10e6, &f, &level));
    const double iq[4][2] = {{1, 0}, {1, 0}, {1, 0}, {1, 0}};
    m.add(iq, 0xF);
    EXPECT_FALSE(m.result(0, NB, 0, 10e6, &f, &level));
    EXPECT_EQ(f, 123);
    EXPECT_EQ(level, 456);
}

TEST(ToneMeasurement, AReferenceChannelScalesTheClock)
{
    EXPECT_DOUBLE_EQ(reference_scale(10e6, 10e6), 1.0);
    EXPECT_NEAR(reference_scale(10e6, 10e6 * (1 + 3e-6)) * 10e6 * (1 + 3e-6), 10e6, 1e-3);
}

}  // namespace
