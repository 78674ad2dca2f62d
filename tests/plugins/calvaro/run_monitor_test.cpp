#include "calvaro/engine/run_monitor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double NB = 248890.70652173914;   // 114.489725 MHz / 460
constexpr double CLOCK = 114.489725e6;
constexpr double PI = std::numbers::pi;

// Inputs whose phases advance at the given frequency errors over n samples per check.
struct DRIFTING_INPUTS {
    MONITOR_INPUTS inputs;
    std::array<double, 4> error_hz{};

    explicit DRIFTING_INPUTS(std::array<double, 4> errors) : error_hz(errors)
    {
        inputs.used = {true, true, false, false};
        inputs.jack = {3, 1, 4, 2};
        inputs.detected_hz = {10e6, 10e6, 10e6, 10e6};
    }
    void advance(int64_t n)
    {
        for (int adc = 0; adc < 4; ++adc) {
            inputs.accumulated_phase[adc] += 2 * PI * error_hz[adc] * n / NB;
        }
    }
};

TEST(RunMonitor, StabilityOffKeepsTheDefaultThresholds)
{
    const MONITOR_THRESHOLDS t;
    EXPECT_EQ(t.bandwidth_hz, 5000);
    EXPECT_EQ(t.warning_hz, 5000);
    EXPECT_EQ(t.drift_hz, 2500);
    const MONITOR_THRESHOLDS enbw = MONITOR_THRESHOLDS::of_enbw(50);
    EXPECT_EQ(enbw.warning_hz, 5);
    EXPECT_EQ(enbw.drift_hz, 0.5);
}

TEST(RunMonitor, AChannelOffByMoreThanTheBandwidthIsWarnedAtMostEveryThreeQuarterSecond)
{
    int jitter = 0;
    FREQUENCY_MONITOR monitor(NB, CLOCK, MONITOR_THRESHOLDS::of_enbw(50), true, false, [&] { return jitter; });
    DRIFTING_INPUTS in({6000, 0, 0, 0});
    const int64_t n = 6222;   // 25 ms of samples
    monitor.check(in.inputs, n, 0);
    int warnings = 0;
    for (int64_t t = 25000; t <= 2000000; t += 25000) {
        in.advance(n);
        const FREQUENCY_CHECK c = monitor.check(in.inputs, n, t);
        if (c.reported_adc >= 0) {
            ++warnings;
            EXPECT_EQ(c.reported_adc, 0);
            EXPECT_EQ(c.text, "Warning: Channel 3 frequency error exceeds selected measurement bandwidth (50 Hz) -- "
                              "measurement accuracy may be compromised");
            EXPECT_FALSE(c.error);
        }
    }
    // At 0.75 s, 1.5 s (the first check may fall at 25 ms: a warning time of 0 is long ago).
    EXPECT_GE(warnings, 2);
    EXPECT_LE(warnings, 3);

    // A jitter of up to 32767 us brings the next warning forward by as much.
    jitter = 32767;
    in.advance(n);
    EXPECT_GE(monitor.check(in.inputs, n, 2000000 + 750000 - 32767).reported_adc, 0);
}

TEST(RunMonitor, ErrorsWhenWarningsAreTreatedAsErrorsAndTheirTexts)
{
    struct CASE {
        bool stability;
        double error_hz;
        const char* text;
    };
    const CASE cases[] = {
        {true, 6000, "Error: Channel 3 frequency error exceeds selected measurement bandwidth (50 Hz)"},
        {false, 6000, "Error: Excessive frequency error in channel 3"},
        {true, -12.5, "Error: Channel 3 frequency error -12.5 Hz (tolerance +/- 5.0 Hz)"},
    };
    for (const CASE& c : cases) {
        FREQUENCY_MONITOR monitor(NB, CLOCK, MONITOR_THRESHOLDS::of_enbw(50), c.stability, true, [] { return 0; });
        DRIFTING_INPUTS in({c.error_hz, c.error_hz > 0 ? 1.0 : -1.0, 0, 0});
        monitor.check(in.inputs, 24889, 0);
        in.advance(24889);
        const FREQUENCY_CHECK check = monitor.check(in.inputs, 24889, 100000);
        EXPECT_TRUE(check.error) << c.text;
        EXPECT_EQ(check.text, c.text);
    }
}

TEST(RunMonitor, CommonDriftMovesTheSecondOscillatorAndOppositeDriftsDoNot)
{
    FREQUENCY_MONITOR monitor(NB, CLOCK, MONITOR_THRESHOLDS::of_enbw(50), true, false, [] { return 0; });
    DRIFTING_INPUTS same({0.2, 0.3, 0, 0});
    monitor.check(same.inputs, 24889, 0);
    same.advance(24889);
    const FREQUENCY_CHECK c = monitor.check(same.inputs, 24889, 100000);
    ASSERT_TRUE(c.drift_corrected);
    // The smallest error scaled to the clock: 0.2 Hz x 11.4489725.
    EXPECT_NEAR(c.drift_hz, 0.2 * CLOCK / 10e6, 1e-6);
    EXPECT_NEAR(monitor.lo2_hz(), 0.8 * 0.2 * CLOCK / 10e6, 1e-6);
    EXPECT_NEAR(monitor.rotation_increment(10e6), 2 * PI / NB * monitor.lo2_hz() * 10e6 / CLOCK, 1e-15);

    FREQUENCY_MONITOR opposite(NB, CLOCK, MONITOR_THRESHOLDS::of_enbw(50), true, false, [] { return 0; });
    DRIFTING_INPUTS apart({0.2, -0.3, 0, 0});
    opposite.check(apart.inputs, 24889, 0);
    apart.advance(24889);
    EXPECT_FALSE(opposite.check(apart.inputs, 24889, 100000).drift_corrected);
    EXPECT_EQ(opposite.lo2_hz(), 0);

    // One input steady: no common drift either.
    FREQUENCY_MONITOR one(NB, CLOCK, MONITOR_THRESHOLDS::of_enbw(50), true, false, [] { return 0; });
    DRIFTING_INPUTS steady({0.2, 0.0, 0, 0});
    one.check(steady.inputs, 24889, 0);
    steady.advance(24889);
    EXPECT_FALSE(one.check(steady.inputs, 24889, 100000).drift_corrected);
}

}  // namespace
