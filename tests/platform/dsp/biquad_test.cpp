// The notch against its closed form, and zero-phase filtering forwards then backwards.
#include "platform/dsp/biquad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace {

constexpr double pi = std::numbers::pi;

double gain(const DSP_BIQUAD& f, double w)
{
    const std::complex<double> z1 = std::polar(1.0, -w);
    return std::abs((f.b0 + f.b1 * z1 + f.b2 * z1 * z1) / (1.0 + f.a1 * z1 + f.a2 * z1 * z1));
}

// The -3 dB point between w_in (inside the notch) and w_out (outside), by bisection.
double half_power_point(const DSP_BIQUAD& f, double w_in, double w_out)
{
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (w_in + w_out);
        (gain(f, mid) < std::sqrt(0.5) ? w_in : w_out) = mid;
    }
    return 0.5 * (w_in + w_out);
}

}

TEST(Biquad, QToBandwidthInOctaves)
{
    // Q = f0 / (f2 - f1) with f1 f2 = f0^2: Q = 2^(N/2) / (2^N - 1) for N octaves.
    for (double octaves : {0.1, 1.0 / 3.0, 1.0, 2.0}) {
        const double q = std::pow(2.0, octaves / 2) / (std::pow(2.0, octaves) - 1);
        EXPECT_NEAR(DSP_Q_to_BW_octaves(q), octaves, 1e-12);
    }
    EXPECT_EQ(DSP_Q_to_BW_octaves(0.0), 0.0);
}

struct NotchCase {
    double rate, centre, q;
};

TEST(Biquad, NotchMeetsItsClosedForm)
{
    const NotchCase cases[] = {{1000, 60, 50}, {1000, 60, 2}, {100, 1, 10}, {1000, 250, 5}, {44100, 15000, 3}};
    for (const auto& c : cases) {
        DSP_BIQUAD f;
        const double octaves = DSP_Q_to_BW_octaves(c.q);
        ASSERT_TRUE(DSP_biquad_notch_design(&f, c.rate, c.centre, octaves));
        const double w0 = 2 * pi * c.centre / c.rate;
        EXPECT_LT(gain(f, w0), 1e-9) << c.centre;
        EXPECT_NEAR(gain(f, 0.0), 1.0, 1e-12);
        EXPECT_NEAR(gain(f, pi), 1.0, 1e-12);
        const double w1 = half_power_point(f, w0, 0.0);
        const double w2 = half_power_point(f, w0, pi);
        // Bilinear transform of the analogue notch: the edges keep tan(w/2) geometric about
        // tan(w0/2), and their distance is 2 atan(alpha), alpha = sin w0 sinh(ln2/2 N w0/sin w0).
        EXPECT_NEAR(std::tan(w1 / 2) * std::tan(w2 / 2), std::pow(std::tan(w0 / 2), 2), 1e-9);
        const double alpha = std::sin(w0) * std::sinh(std::log(2.0) / 2 * octaves * w0 / std::sin(w0));
        EXPECT_NEAR(w2 - w1, 2 * std::atan(alpha), 1e-9);
        // Measured in octaves, the band is as asked where warping is small (centre below a
        // tenth of the rate), and within 10 % elsewhere.
        const double measured = std::log2(w2 / w1);
        const double tolerance = c.centre < c.rate / 10 ? 0.01 : 0.1;
        EXPECT_NEAR(measured / octaves, 1.0, tolerance) << c.rate << " " << c.centre;
    }
}

TEST(Biquad, ProcessingRemovesTheCentreAndPassesDc)
{
    DSP_BIQUAD f;
    ASSERT_TRUE(DSP_biquad_notch_design(&f, 1000, 50, DSP_Q_to_BW_octaves(5)));
    double last_tone = 0, last_dc = 0;
    DSP_BIQUAD g = f;
    for (int n = 0; n < 5000; ++n) {
        last_tone = DSP_biquad_process(&f, std::sin(2 * pi * 50 * n / 1000));
        last_dc = DSP_biquad_process(&g, 1.0);
    }
    EXPECT_LT(std::fabs(last_tone), 1e-9);
    EXPECT_NEAR(last_dc, 1.0, 1e-12);
}

TEST(Biquad, ForwardThenBackwardHasZeroPhase)
{
    DSP_BIQUAD design;
    ASSERT_TRUE(DSP_biquad_notch_design(&design, 1000, 60, DSP_Q_to_BW_octaves(2)));
    const int n = 20000;
    const double f = 75, w = 2 * pi * f / 1000, phase = 0.3;
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i)
        x[size_t(i)] = std::sin(w * i + phase);
    DSP_BIQUAD forward = design, backward = design;
    for (double& v : x)
        v = DSP_biquad_process(&forward, v);
    for (auto it = x.rbegin(); it != x.rend(); ++it)
        *it = DSP_biquad_process(&backward, *it);
    // Away from both ends the output is the input scaled by |H|^2, without any shift.
    const double g2 = std::pow(gain(design, w), 2);
    for (int i = n / 4; i < 3 * n / 4; ++i)
        ASSERT_NEAR(x[size_t(i)], g2 * std::sin(w * i + phase), 1e-6) << i;
}

TEST(Biquad, NotchRefusesCentresOutsideTheBand)
{
    DSP_BIQUAD f{};
    f.b0 = 42;
    EXPECT_FALSE(DSP_biquad_notch_design(&f, 1000, 0, 1));
    EXPECT_FALSE(DSP_biquad_notch_design(&f, 1000, 500, 1));
    EXPECT_FALSE(DSP_biquad_notch_design(&f, 1000, 600, 1));
    EXPECT_FALSE(DSP_biquad_notch_design(&f, 0, 60, 1));
    EXPECT_FALSE(DSP_biquad_notch_design(&f, 1000, 60, 0));
    EXPECT_FALSE(DSP_biquad_notch_design(&f, 1000, 60, NAN));
    EXPECT_EQ(f.b0, 42);
}
