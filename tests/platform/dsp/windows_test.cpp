// Window figures against published values and the closed forms of sum-of-cosine windows.
#include "platform/dsp/windows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

struct Figures {
    double enbw;
    double cg_dB;
    double ig_dB;
};

Figures figures(int code, int n, double parameter, std::vector<double>* window = nullptr)
{
    std::vector<double> w(static_cast<size_t>(n));
    Figures f{};
    EXPECT_TRUE(DSP_FFT_make_window(code, n, w.data(), &f.enbw, &f.cg_dB, &f.ig_dB, parameter));
    if (window)
        *window = w;
    return f;
}

}

// Published noise bandwidths and coherent gains (linear) of the periodic windows.
struct PublishedCase {
    int code;
    double parameter;
    double enbw;
    double enbw_tolerance;
    double coherent_gain;
    double cg_tolerance;
};

TEST(Windows, FiguresMatchPublishedValues)
{
    const double kaiser_alpha2 = 2.0 * std::numbers::pi / 0.1102 + 8.7;   // beta = 2 pi
    const double kaiser_alpha3 = 3.0 * std::numbers::pi / 0.1102 + 8.7;   // beta = 3 pi
    const PublishedCase cases[] = {
        {0, 38.0, 3.8112, 1e-4, 1.0, 1e-9},              // HFT95 flat top
        {4, 38.0, 1.5, 1e-12, 0.5, 1e-12},               // Hann
        {3, 38.0, 2.0044, 1e-4, 0.35875, 1e-9},          // 4-term Blackman-Harris
        {5, kaiser_alpha2, 1.50, 0.005, 0.49, 0.005},    // Kaiser-Bessel alpha 2
        {5, kaiser_alpha3, 1.80, 0.005, 0.40, 0.005},    // Kaiser-Bessel alpha 3
    };
    for (const auto& c : cases) {
        const Figures f = figures(c.code, 4096, c.parameter);
        EXPECT_NEAR(f.enbw, c.enbw, c.enbw_tolerance) << "code " << c.code;
        EXPECT_NEAR(f.cg_dB, 20.0 * std::log10(c.coherent_gain), 20 * c.cg_tolerance / c.coherent_gain)
            << "code " << c.code;
        // Incoherent gain = coherent gain (as power) times the noise bandwidth.
        EXPECT_NEAR(f.ig_dB, f.cg_dB + 10.0 * std::log10(f.enbw), 1e-9) << "code " << c.code;
    }
    EXPECT_NEAR(figures(4, 1024, 0).cg_dB, -6.0206, 1e-4);
}

TEST(Windows, HannAndFlatTopSamplesFollowTheirFormulas)
{
    std::vector<double> w;
    figures(4, 16, 0, &w);
    for (int j = 0; j < 16; ++j)
        EXPECT_NEAR(w[size_t(j)], 0.5 - 0.5 * std::cos(2 * std::numbers::pi * j / 16), 1e-15);
    figures(0, 64, 0, &w);
    EXPECT_NEAR(w[32], 1 + 1.9383379 + 1.3045202 + 0.4028270 + 0.0350665, 1e-12);   // peak at the centre
    EXPECT_NEAR(w[0], 1 - 1.9383379 + 1.3045202 - 0.4028270 + 0.0350665, 1e-12);
}

TEST(Windows, OddLengthsAreSymmetricAboutTheCentre)
{
    for (int code : {0, 3, 4, 5}) {
        std::vector<double> w;
        figures(code, 33, 38.0, &w);
        for (int j = 0; j < 33; ++j)
            EXPECT_NEAR(w[size_t(j)], w[size_t(32 - j)], 1e-12) << "code " << code;
        EXPECT_GE(w[16], w[10]);
    }
}

TEST(Windows, KaiserParameterIsTheDesignAttenuation)
{
    // beta from Kaiser's formula: 0.5842 (A-21)^0.4 + 0.07886 for A = 38 dB.
    const double beta = 0.5842 * std::pow(17.0, 0.4) + 0.07886 * 17.0;
    std::vector<double> w;
    figures(5, 21, 38.0, &w);
    EXPECT_NEAR(w[10], 1.0, 1e-15);
    EXPECT_NEAR(w[0], 1.0 / std::cyl_bessel_i(0.0, beta), 1e-12);
}

TEST(Windows, RefusesUnknownCodesAndLengths)
{
    double w[8];
    EXPECT_FALSE(DSP_FFT_make_window(1, 8, w, nullptr, nullptr, nullptr, 38.0));
    EXPECT_FALSE(DSP_FFT_make_window(2, 8, w, nullptr, nullptr, nullptr, 38.0));
    EXPECT_FALSE(DSP_FFT_make_window(6, 8, w, nullptr, nullptr, nullptr, 38.0));
    EXPECT_FALSE(DSP_FFT_make_window(4, 0, w, nullptr, nullptr, nullptr, 38.0));
    EXPECT_FALSE(DSP_FFT_make_window(4, 8, nullptr, nullptr, nullptr, nullptr, 38.0));
}
