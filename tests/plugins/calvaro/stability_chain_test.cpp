#include "calvaro/engine/stability_chain.h"

#include "platform/dsp/windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace {

constexpr double PI = std::numbers::pi;

// The amplitude of a cosine after the decimator, from its correlation with the tone at the
// output rate once the cascade settled.
double comb_gain(int ratio, double f_over_fin)
{
    COMB comb;
    EXPECT_TRUE(comb.init(1, ratio));
    std::complex<double> sum = 0;
    int outputs = 0;
    const int settle = 100;
    for (int n = 0; n < 400000; ++n) {
        const double x = std::cos(2 * PI * f_over_fin * n + 0.3);
        double y = 0;
        if (comb.process(&x, &y) && ++outputs > settle) {
            sum += y * std::polar(1.0, -2 * PI * f_over_fin * ratio * outputs);
        }
    }
    return 2 * std::abs(sum) / (outputs - settle);
}

TEST(Comb, EachStageFollowsTheFifthPowerOfACosine)
{
    for (double f : {0.01, 0.05, 0.1, 0.2}) {
        const double closed = std::pow(std::fabs(std::cos(PI * f)), 5);
        EXPECT_NEAR(comb_gain(2, f), closed, 2e-3) << f;
    }
    // Two stages: the second sees twice the first's normalised frequency.
    const double f = 0.05;
    EXPECT_NEAR(comb_gain(4, f), std::pow(std::fabs(std::cos(PI * f) * std::cos(2 * PI * f)), 5), 2e-3);
}

TEST(Comb, RatioOnePassesEveryChannelAndOtherRatiosAreRefused)
{
    COMB comb;
    ASSERT_TRUE(comb.init(4, 1));
    const double in[4] = {1, -2, 3, -4};
    double out[4] = {};
    ASSERT_TRUE(comb.process(in, out));
    EXPECT_EQ(std::vector<double>(out, out + 4), std::vector<double>(in, in + 4));
    EXPECT_FALSE(comb.init(4, 3));
    EXPECT_FALSE(comb.init(0, 2));
    EXPECT_FALSE(comb.process(in, out));
}

TEST(Comb, DecimatesByItsRatioWithUnitDcGain)
{
    COMB comb;
    ASSERT_TRUE(comb.init(2, 64));
    int outputs = 0;
    double last[2] = {};
    for (int n = 0; n < 64 * 100; ++n) {
        const double in[2] = {2.5, -1};
        outputs += comb.process(in, last) ? 1 : 0;
    }
    EXPECT_EQ(outputs, 100);
    EXPECT_NEAR(last[0], 2.5, 1e-12);
    EXPECT_NEAR(last[1], -1, 1e-12);
}

struct VAR_RUN {
    std::vector<double> out;
    int inputs = 0;
};

VAR_RUN run_var(VAR& var, int n, double (*signal)(int))
{
    VAR_RUN run;
    for (int i = 0; i < n; ++i) {
        const double x = signal(i);
        double y = 0;
        if (var.process(&x, &y)) {
            run.out.push_back(y);
        }
    }
    run.inputs = n;
    return run;
}

TEST(Var, KeepsDcAndRampsAndResamplesByTheRatio)
{
    VAR var;
    const double in_hz = 248890.70652;
    const double out_hz = 20000;
    ASSERT_TRUE(var.init(1, in_hz, out_hz, 0.285, 0.215, 0, DSP_WINDOW_KAISER));
    const int h = var.length() / 2;
    const double step = in_hz / out_hz;

    const VAR_RUN dc = run_var(var, 100000, [](int) { return 1.0; });
    for (double y : dc.out) {
        EXPECT_NEAR(y, 1.0, 1e-12);
    }
    // Outputs lie at positions k * step that have the whole kernel inside the input.
    const double expected = (dc.inputs - 2.0 * h - 2) / step;
    EXPECT_NEAR(static_cast<double>(dc.out.size()), expected, 1.5);

    ASSERT_TRUE(var.init(1, in_hz, out_hz, 0.285, 0.215, 0, DSP_WINDOW_KAISER));
    const VAR_RUN ramp = run_var(var, 100000, [](int i) { return 0.5 * i; });
    ASSERT_GT(ramp.out.size(), 10u);
    // A ramp passes as the ramp sampled at the output positions: consecutive outputs step by
    // the ratio's share of the ramp.
    for (size_t k = 1; k < ramp.out.size(); ++k) {
        EXPECT_NEAR(ramp.out[k] - ramp.out[k - 1], 0.5 * step, 1e-6) << k;
    }
}

TEST(Var, NoiseBandwidthIsTheIntegralOfTheKernelsSquaredResponse)
{
    VAR var;
    const double in_hz = 3888.9;
    ASSERT_TRUE(var.init(1, in_hz, 200, 0.285, 0.215, 0, DSP_WINDOW_KAISER));
    const std::vector<double>& k = var.kernel();
    // One-sided integral of |H(f)|^2 / |H(0)|^2 from 0 to the input Nyquist frequency.
    const int steps = 20000;
    double integral = 0;
    for (int s = 0; s < steps; ++s) {
        const double f = (s + 0.5) / steps * in_hz / 2;
        std::complex<double> h = 0;
        for (size_t n = 0; n < k.size(); ++n) {
            h += k[n] * std::polar(1.0, -2 * PI * f / in_hz * static_cast<double>(n));
        }
        integral += std::norm(h) * (in_hz / 2 / steps);
    }
    EXPECT_NEAR(var.enbw_hz(), integral, integral * 1e-6);
    // Near a quarter of the output rate, as the chain's bandwidth is taken to be.
    EXPECT_NEAR(var.enbw_hz(), 0.25 * 200, 0.25 * 200 * 0.1);
    EXPECT_NEAR(var.cutoff_hz(), 0.285 * 200, 1e-9);
}

TEST(Var, AnOutputRateAboveTheInputRateIsRefused)
{
    VAR var;
    EXPECT_FALSE(var.init(4, 1000, 2000, 0.285, 0.215, 0, DSP_WINDOW_KAISER));
    double in[4] = {};
    double out[4] = {};
    EXPECT_FALSE(var.process(in, out));
}

TEST(StabilityRate, TableAndSampleInterval)
{
    EXPECT_DOUBLE_EQ(stability_sample_interval(6, 2), 0.01);
    EXPECT_DOUBLE_EQ(stability_sample_interval(0, 1), 100 / 200000.0);
    EXPECT_DOUBLE_EQ(stability_sample_interval(10, 1), 0.5);
    ASSERT_NE(stability_rate(4), nullptr);
    EXPECT_EQ(stability_rate(4)->comb_ratio, 32);
    EXPECT_EQ(stability_rate(11), nullptr);
    EXPECT_EQ(stability_rate(-1), nullptr);
    EXPECT_EQ(stability_sample_interval(11, 2), 0);
}

}  // namespace

namespace {

TEST(StabilityChains, BuiltForARateIndexOrRefused)
{
    COMB combs[STABILITY_CHANNELS];
    VAR vars[STABILITY_CHANNELS];
    STABILITY_PLAN plan;
    std::string error;
    ASSERT_TRUE(build_stability_chains(6, 2, 114.489725e6 / 460, combs, vars, plan, error)) << error;
    EXPECT_EQ(plan.enbw_hz, 50);
    EXPECT_DOUBLE_EQ(plan.interval_s, 0.01);
    EXPECT_EQ(combs[5].ratio(), 64);

    // A narrowband rate below the VAR's output rate cannot be resampled up.
    EXPECT_FALSE(build_stability_chains(0, 1, 114.489725e6 / 1000, combs, vars, plan, error));
    EXPECT_EQ(error, "Unsupported rate/BW selection (0)");
    EXPECT_FALSE(build_stability_chains(11, 1, 248890, combs, vars, plan, error));
    EXPECT_EQ(error, "Unsupported rate/BW selection (11)");
}

TEST(StabilityChains, ADecimationBelowOneIsRefused)
{
    double rate = 0;
    std::string error;
    EXPECT_TRUE(narrowband_rate(114.489725e6, 460, rate, error));
    EXPECT_DOUBLE_EQ(rate, 114.489725e6 / 460);
    for (int decimation : {0, -3}) {
        EXPECT_FALSE(narrowband_rate(114.489725e6, decimation, rate, error));
        EXPECT_EQ(error, "Invalid decimation (" + std::to_string(decimation) + ")");
    }
}

}  // namespace
