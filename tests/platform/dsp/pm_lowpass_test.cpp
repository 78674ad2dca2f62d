// The equiripple low-pass: -3 dB at its corner and its stop band down by the asked amount.
#include "platform/dsp/pm_lowpass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

namespace {

double gain_dB(const DSP_FIR* fir, double f_over_rate)
{
    std::complex<double> sum;
    for (int k = 0; k < fir->n_coefficients; ++k)
        sum += fir->coefficients[k] * std::polar(1.0, -2 * std::numbers::pi * f_over_rate * k);
    return 20 * std::log10(std::abs(sum));
}

}

struct LowPassCase {
    double rate, corner, stop;
    int order;
};

TEST(PmLowPass, CornerAtMinus3dBAndStopBandDown40dB)
{
    const LowPassCase cases[] = {
        {6000.0, 750.0, 1200.0, -1},     // a decimation stage by 2 (half and 0.8 of the output Nyquist)
        {6000.0, 150.0, 240.0, -1},      // a decimation stage by 10
        {48000.0, 1500.0, 2000.0, -1},   // a narrow transition
        {236500.0, 1500.0, 2000.0, -1},  // the packet-rate filter of the acquisition engine
        {1000.0, 100.0, 200.0, 60},      // a fixed order, more than needed
    };
    for (const auto& c : cases) {
        DSP_FIR* fir = DSP_FIR_create(0);
        const int length = DSP_FIR_PM_LPF_design(fir, c.rate, c.corner, c.stop, 40.0, 0.5, c.order, 40, 16);
        ASSERT_GE(length, 1) << c.rate << " " << c.corner;
        EXPECT_EQ(length, fir->n_coefficients);
        EXPECT_NEAR(gain_dB(fir, c.corner / c.rate), -3.0103, 0.01) << c.rate << " " << c.corner;
        double worst_stop = -1000, pass_max = -1000, pass_min = 1000;
        for (int i = 0; i <= 2000; ++i) {
            const double f = c.stop + (0.5 * c.rate - c.stop) * i / 2000;
            worst_stop = std::max(worst_stop, gain_dB(fir, f / c.rate));
            const double g = gain_dB(fir, 0.5 * c.corner * i / 2000 / c.rate);
            pass_max = std::max(pass_max, g);
            pass_min = std::min(pass_min, g);
        }
        EXPECT_LE(worst_stop, -40.0) << c.rate << " " << c.corner;
        EXPECT_LE(pass_max - pass_min, 0.5) << c.rate << " " << c.corner;
        DSP_FIR_destroy(fir);
    }
}

TEST(PmLowPass, AutomaticOrderIsTheSmallestThatFits)
{
    DSP_FIR* fir = DSP_FIR_create(0);
    const int length = DSP_FIR_PM_LPF_design(fir, 6000.0, 750.0, 1200.0, 40.0, 0.5, -1, 40, 16);
    ASSERT_GE(length, 3);
    DSP_FIR* shorter = DSP_FIR_create(0);
    EXPECT_EQ(DSP_FIR_PM_LPF_design(shorter, 6000.0, 750.0, 1200.0, 40.0, 0.5, length - 3, 40, 16), 0);
    DSP_FIR_destroy(shorter);
    DSP_FIR_destroy(fir);
}

TEST(PmLowPass, RefusesImpossibleSpecifications)
{
    DSP_FIR* fir = DSP_FIR_create(0);
    EXPECT_EQ(DSP_FIR_PM_LPF_design(fir, 0.0, 100, 200, 40, 0.5, -1, 40, 16), 0);
    EXPECT_EQ(DSP_FIR_PM_LPF_design(fir, 1000, 200, 100, 40, 0.5, -1, 40, 16), 0);
    EXPECT_EQ(DSP_FIR_PM_LPF_design(fir, 1000, 100, 600, 40, 0.5, -1, 40, 16), 0);
    EXPECT_EQ(DSP_FIR_PM_LPF_design(fir, 1000, 100, 200, 40, 0.5, 4, 40, 16), 0);   // too short
    EXPECT_EQ(fir->n_coefficients, 0);
    DSP_FIR_destroy(fir);
}
