// The CIC compensation: its response table against the closed form, and designed filters
// that make the CIC flat through the pass band.
#include "platform/dsp/cic_compensator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace {

constexpr double pi = std::numbers::pi;

// CIC gain at frequency f with input clock fs: |sin(pi M R f/fs) / (M R sin(pi f/fs))|^N.
double cic_gain(double f, double fs, int R, int M, int N)
{
    if (f == 0.0)
        return 1.0;
    return std::pow(std::fabs(std::sin(pi * M * R * f / fs) / (M * R * std::sin(pi * f / fs))), N);
}

double fir_gain(const DSP_FIR* fir, double f_over_rate)
{
    std::complex<double> sum;
    for (int k = 0; k < fir->n_coefficients; ++k)
        sum += fir->coefficients[k] * std::polar(1.0, -2 * pi * f_over_rate * k);
    return std::abs(sum);
}

}

TEST(CicCompensator, ResponseTableIsTheInverseOfTheClosedForm)
{
    const double clock = 78.05e6;
    struct { int R, M, N; } cases[] = {{330, 1, 5}, {8, 1, 3}, {16, 2, 4}, {5, 1, 1}};
    for (const auto& c : cases) {
        std::vector<double> table(512);
        ASSERT_TRUE(DSP_CIC_compensator_response(table.data(), 512, c.R, c.M, c.N, clock));
        const double nyquist = clock / c.R / 2;
        for (int k = 0; k < 512; ++k) {
            const double g = cic_gain(nyquist * k / 512, clock, c.R, c.M, c.N);
            if (g > 1e-3)
                EXPECT_NEAR(table[size_t(k)] * g, 1.0, 1e-9) << c.R << " " << k;
            else
                EXPECT_EQ(table[size_t(k)], DSP_CIC_MAX_COMPENSATION);
        }
    }
}

TEST(CicCompensator, ResponseRefusesZeroParameters)
{
    double table[4];
    EXPECT_FALSE(DSP_CIC_compensator_response(table, 4, 0, 1, 5, 1e6));
    EXPECT_FALSE(DSP_CIC_compensator_response(table, 4, 8, 0, 5, 1e6));
    EXPECT_FALSE(DSP_CIC_compensator_response(table, 4, 8, 1, 0, 1e6));
    EXPECT_FALSE(DSP_CIC_compensator_response(table, 4, 8, 1, 5, 0.0));
    EXPECT_FALSE(DSP_CIC_compensator_response(table, 0, 8, 1, 5, 1e6));
}

struct DesignCase {
    int R, M, N;
    double cutoff_over_rate;   // cutoff / CIC output rate
    int order;
    int selector;
};

TEST(CicCompensator, CicTimesCompensatorIsFlatThroughThePassBand)
{
    const double clock = 100e6;
    const DesignCase cases[] = {
        {330, 1, 5, 0.5, 32, 5},     // the acquisition engine's compensator up to Nyquist
        {64, 1, 5, 0.25, 32, 3},
        {16, 2, 3, 0.2, 48, 3},
        {10, 1, 4, 0.3, 64, 5},
        {100, 1, 5, 0.4, 128, 3},
        {25, 2, 6, 0.1, 255, 3},     // odd order: an even number of coefficients
        {8, 1, 5, 0.45, 1000, 3},
    };
    for (const auto& c : cases) {
        DSP_FIR* fir = DSP_FIR_create(0);
        const double rate = clock / c.R;
        const double cutoff = c.cutoff_over_rate * rate;
        double droop = 0;
        ASSERT_TRUE(DSP_FIR_CIC_compensator_design(fir, c.R, c.M, c.N, clock, cutoff, c.order,
                                                   c.selector, &droop));
        ASSERT_EQ(fir->n_coefficients, c.order + 1);
        double worst = 0;
        for (int i = 0; i <= 200; ++i) {
            const double f = 0.8 * cutoff * i / 200;
            const double total = cic_gain(f, clock, c.R, c.M, c.N) * fir_gain(fir, f / rate);
            worst = std::max(worst, std::fabs(20 * std::log10(total)));
        }
        EXPECT_LT(worst, 0.1) << "R=" << c.R << " M=" << c.M << " N=" << c.N << " order=" << c.order;
        EXPECT_NEAR(droop, -20 * std::log10(cic_gain(cutoff, clock, c.R, c.M, c.N)), 1e-9);
        // Linear phase: symmetric coefficients.
        for (int k = 0; k < fir->n_coefficients; ++k)
            EXPECT_NEAR(fir->coefficients[k], fir->coefficients[fir->n_coefficients - 1 - k], 1e-12);
        DSP_FIR_destroy(fir);
    }
}

TEST(CicCompensator, LowPassRejectsAboveTheTransition)
{
    // Well above the cutoff plus the transition the response is far down.
    DSP_FIR* fir = DSP_FIR_create(0);
    ASSERT_TRUE(DSP_FIR_CIC_compensator_design(fir, 64, 1, 5, 64e6, 200e3, 128, 5, nullptr));
    for (double f = 0.3; f <= 0.5; f += 0.01)
        EXPECT_LT(20 * std::log10(fir_gain(fir, f)), -40.0) << f;
    DSP_FIR_destroy(fir);
}

TEST(CicCompensator, DesignRefusesParametersThatWouldDivideByZero)
{
    struct { int R, M, N, order; double clock, cutoff; } bad[] = {
        {0, 1, 5, 32, 1e6, 1e3}, {-3, 1, 5, 32, 1e6, 1e3}, {8, 0, 5, 32, 1e6, 1e3},
        {8, 1, 0, 32, 1e6, 1e3}, {8, 1, 5, 0, 1e6, 1e3},  {8, 1, 5, -2, 1e6, 1e3},
        {8, 1, 5, 32, 0.0, 1e3}, {8, 1, 5, 32, 1e6, 0.0},
        {8, 1, 5, 32, 1e6, 62501.0},   // above the output Nyquist frequency (62.5 kHz)
    };
    for (const auto& b : bad) {
        DSP_FIR* fir = DSP_FIR_create(0);
        EXPECT_FALSE(DSP_FIR_CIC_compensator_design(fir, b.R, b.M, b.N, b.clock, b.cutoff,
                                                    b.order, 3, nullptr));
        EXPECT_EQ(fir->n_coefficients, 0);
        DSP_FIR_destroy(fir);
    }
}
