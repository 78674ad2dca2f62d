// Sample conversion and the dominant-tone search.
#include "platform/dsp/tone_search.h"
#include "platform/dsp/memory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr double pi = std::numbers::pi;

}

TEST(ToneSearch, ConvertsStridedSixteenBitSamples)
{
    // Four channels interleaved: channel 2 read with a stride of 8 bytes.
    std::vector<int16_t> raw;
    for (int i = 0; i < 10; ++i)
        for (int c = 0; c < 4; ++c)
            raw.push_back(int16_t(c == 2 ? (i % 2 ? -32768 : 1000 * i) : 7));
    double* values = DSP_S16_to_DOUBLE(raw.data() + 2, 10, 32768.0, 8);
    ASSERT_NE(values, nullptr);
    for (int i = 0; i < 10; ++i)
        EXPECT_DOUBLE_EQ(values[i], (i % 2 ? -32768 : 1000 * i) / 32768.0);
    DSP_free(values);
    EXPECT_EQ(DSP_S16_to_DOUBLE(raw.data(), 10, 0.0, 8), nullptr);
    EXPECT_EQ(DSP_S16_to_DOUBLE(raw.data(), 10, 1.0, 3), nullptr);
    EXPECT_EQ(DSP_S16_to_DOUBLE(raw.data(), 0, 1.0, 2), nullptr);
}

TEST(ToneSearch, FindsPureTonesOnAndBetweenBins)
{
    const double rate = 1000;
    const int n = 4096;
    for (double f : {125.0, 123.4567, 37.01, 480.2}) {
        std::vector<double> x(n);
        for (int i = 0; i < n; ++i)
            x[size_t(i)] = 0.7 * std::sin(2 * pi * f * i / rate + 1.0) + 0.2;
        EXPECT_NEAR(DSP_dominant_tone(x.data(), n, rate, 0, 0), f, 1e-3 * rate / n) << f;
    }
}

TEST(ToneSearch, FindsASineInNoiseWithinTheRange)
{
    std::mt19937 random(42);
    std::normal_distribution<double> noise(0.0, 1.0);
    const double rate = 78.05e6;
    const int n = 4096;
    const double tone = 10.7e6, stronger = 30e6;
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i)
        x[size_t(i)] = 0.5 * std::sin(2 * pi * tone * i / rate) + 2.0 * std::sin(2 * pi * stronger * i / rate)
                       + noise(random);
    // Far better than the 19 kHz bin width.
    EXPECT_NEAR(DSP_dominant_tone(x.data(), n, rate, 0, 0), stronger, 2e3);
    EXPECT_NEAR(DSP_dominant_tone(x.data(), n, rate, 1e6, 20e6), tone, 2e3);
}

TEST(ToneSearch, SixteenBitCaptureAtTheClock)
{
    const double rate = 78.05e6, tone = 21.4e6;
    std::vector<int16_t> raw(4 * 4096);
    for (int i = 0; i < 4096; ++i)
        raw[size_t(4 * i + 1)] = int16_t(std::lround(20000 * std::cos(2 * pi * tone * i / rate)));
    EXPECT_NEAR(DSP_dominant_tone_S16(raw.data() + 1, 4096, 8, rate, 0, 0), tone, 100.0);
}

TEST(ToneSearch, NoToneAndBadArguments)
{
    std::vector<double> flat(256, 3.0);
    EXPECT_EQ(DSP_dominant_tone(flat.data(), 256, 100, 0, 0), 0.0);
    EXPECT_LT(DSP_dominant_tone(flat.data(), 63, 100, 0, 0), 0.0);
    EXPECT_LT(DSP_dominant_tone(flat.data(), 256, 0, 0, 0), 0.0);
    EXPECT_LT(DSP_dominant_tone(flat.data(), 256, 100, 30, 20), 0.0);
}
