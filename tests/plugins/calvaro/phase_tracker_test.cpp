#include "calvaro/engine/phase_tracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double PI = std::numbers::pi;
constexpr double NB = 248890.70652173914;

// A DUT exactly at its nominal frequency, mixed by a DDS tuned r Hz high: the baseband angle
// turns at -r Hz, and the correction must bring the accumulated phase back to flat.
template <class TRACK>
double slope_hz(double rate, double residual, double correction, TRACK track, int n)
{
    PHASE_TRACK t;
    double first = 0;
    for (int k = 0; k < n; ++k) {
        track(t, std::remainder(0.7 - 2 * PI * residual * k / rate, 2 * PI), correction);
        if (k == 0) {
            first = t.accumulated;
        }
    }
    return (t.accumulated - first) / (2 * PI) * rate / (n - 1);
}

TEST(PhaseTracker, TheResidualCorrectionCancelsTheMixersErrorOnBothStreams)
{
    const double r = -0.00984267;
    const DDS_CORRECTIONS c = dds_corrections(r, NB, 200);
    EXPECT_NEAR(slope_hz(NB, r, c.per_narrowband, track_narrowband, 100000), 0, 1e-9);
    const auto wideband = [](PHASE_TRACK& t, double phase, double corr) { track_wideband(t, phase, corr); };
    // The wideband's first sample restarts the track; from the second on it accumulates.
    PHASE_TRACK t;
    EXPECT_FALSE(track_wideband(t, 0.1, 0));
    EXPECT_EQ(t.accumulated, PHASE_NOT_VALID);
    const double wb = NB * WIDEBAND_RATE_FACTOR;
    PHASE_TRACK w;
    w.previous = 0.7;
    for (int k = 1; k < 100000; ++k) {
        wideband(w, std::remainder(0.7 - 2 * PI * r * k / wb, 2 * PI), c.per_wideband);
    }
    EXPECT_NEAR(w.accumulated, 0, 1e-9);
    // The narrowband's correction on the wideband stream would leave nine times the residual.
    PHASE_TRACK wrong;
    wrong.previous = 0.7;
    for (int k = 1; k < 100000; ++k) {
        wideband(wrong, std::remainder(0.7 - 2 * PI * r * k / wb, 2 * PI), c.per_narrowband);
    }
    EXPECT_NEAR(wrong.accumulated / (2 * PI) * wb / 99999, 9 * r, 1e-9);
    EXPECT_NEAR(c.per_stability, r * 2 * PI / 200, 1e-18);
}

TEST(PhaseTracker, TheFirstNarrowbandSampleIsNoStepAndStepsWrap)
{
    PHASE_TRACK t;
    track_narrowband(t, 2.5, 0);
    EXPECT_EQ(t.accumulated, 0);
    track_narrowband(t, -3.0, 0);   // across the -pi/pi line: a small positive step
    EXPECT_NEAR(t.accumulated, 2 * PI - 5.5, 1e-12);
    EXPECT_NEAR(wrapped_step(7 * PI), PI, 1e-12);
}

}  // namespace
