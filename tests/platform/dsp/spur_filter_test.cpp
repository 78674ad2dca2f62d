// Spur removal from a trace in dB.
#include "platform/dsp/spur_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(SpurFilter, RemovesNarrowPeaksAndKeepsTheSlope)
{
    const int n = 500;
    std::vector<double> trace(n), out(n);
    for (int i = 0; i < n; ++i)
        trace[size_t(i)] = -100.0 - 0.05 * i + 0.3 * std::sin(i * 1.7);   // sloped floor with ripple
    std::vector<double> floor = trace;
    // A 30 dB spur at 100 with skirts of 6 and 4 dB, and a single 12 dB spike at 300.
    trace[99] += 6;
    trace[100] += 30;
    trace[101] += 6;
    trace[102] += 4;
    trace[300] += 12;
    ASSERT_TRUE(DSP_spur_filter(trace.data(), out.data(), n, n / 25, 10.0, 10.0 / 3));
    for (int i : {99, 100, 101, 300})
        EXPECT_NEAR(out[size_t(i)], floor[size_t(i)], 1.5) << i;
    EXPECT_LT(out[102], trace[102]);   // the skirt above the extension level goes with the spur
    // Points away from spurs are copied unchanged.
    for (int i : {0, 50, 200, 499})
        EXPECT_EQ(out[size_t(i)], trace[size_t(i)]);
}

TEST(SpurFilter, WorksInPlaceAndRefusesEmptyTraces)
{
    std::vector<double> trace(100, -120.0);
    trace[40] = -80.0;
    ASSERT_TRUE(DSP_spur_filter(trace.data(), trace.data(), 100, 4, 10.0, 3.0));
    EXPECT_EQ(trace[40], -120.0);
    EXPECT_FALSE(DSP_spur_filter(trace.data(), trace.data(), 0, 4, 10.0, 3.0));
    EXPECT_FALSE(DSP_spur_filter(nullptr, trace.data(), 10, 4, 10.0, 3.0));
    // A window of 0 or 1 has each point as its own baseline: nothing is a spur.
    trace[40] = -80.0;
    ASSERT_TRUE(DSP_spur_filter(trace.data(), trace.data(), 24, 24 / 25, 10.0, 3.0));
    EXPECT_EQ(trace[40], -80.0);
}
