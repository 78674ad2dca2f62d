// The simulated instrument's samples through the USB path: the modelled inputs mixed down by
// the exact DDS words, folded from the upper half of the Nyquist zone, at the narrowband and
// wideband rates, through the band switches and attenuators the requests set.
#include "instrument_sim.h"

#include "calvaro/device/stream_checker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

constexpr double ADC_HZ = 119.35e6;
constexpr double TWO_PI = 6.283185307179586;

uint32_t word_for(double hz)
{
    return static_cast<uint32_t>(std::llround(hz / ADC_HZ * 4294967296.0) & 0xFFFFFFFF);
}

// The residual frequency a tone keeps after the accumulator's word for `hz`.
double residual(double hz, uint32_t word)
{
    return hz - word * ADC_HZ / 4294967296.0;
}

// I/Q of ADC k for `count` packets of a type, in order.
std::vector<std::complex<double>> samples(CV_IO_CONTEXT& ctx, int k, int count, uint8_t type)
{
    std::vector<std::complex<double>> out;
    std::vector<uint8_t> block(512 * 64);
    while (static_cast<int>(out.size()) < 15 * count) {
        int32_t length = static_cast<int32_t>(block.size());
        EXPECT_TRUE(ctx.read_data(block.data(), length, 1000));
        for (int p = 0; p < length / 512; ++p) {
            const uint8_t* packet = block.data() + 512 * p;
            if (packet[0] != type)
                continue;
            for (int s = 0; s < cv_u16(packet + 8); ++s) {
                const uint8_t* at = packet + CV_PAYLOAD_OFFSET + CV_SAMPLE_BYTES * s + 8 * k;
                out.emplace_back(static_cast<int32_t>(cv_u32(at)), static_cast<int32_t>(cv_u32(at + 4)));
            }
        }
    }
    return out;
}

TEST(InstrumentSamples, CarriersMixedDownByTheirDdsWords)
{
    UNIT unit("58960.000001|pace=0,adc_noise=off,in0=10e6:-6,in1=114.35e6:-20,in2=30e6:-6,in3=40.0001e6:-6");
    CV_IO_CONTEXT ctx("58960.000001", 32, 0x100000);
    ASSERT_TRUE(ctx.connect());
    const std::array<uint32_t, 4> words = {word_for(10e6), 0u - word_for(5e6), word_for(30e6), word_for(40e6)};
    ASSERT_TRUE(ctx.load_dds(words));
    // ADC 1's band switch is channel 0: band 2 (97.5-149.5 MHz) passes 114.35 MHz. ADC 2 at 5 dB,
    // 5 dB less than the default its level is given at.
    ctx.select_band(1, 2);
    double attenuation = 5;
    ASSERT_TRUE(ctx.set_attenuator(2, attenuation));
    ASSERT_TRUE(ctx.select_streams(3));
    ASSERT_TRUE(ctx.set_run(true));

    const auto a = samples(ctx, 0, 40, CVTYPE_NARROWBAND);
    EXPECT_NEAR(std::abs(a[7]), 2147483647.0 * std::pow(10.0, -6 / 20.0), 2);
    EXPECT_NEAR(mean_step(a), TWO_PI * residual(10e6, words[0]) * 460 / ADC_HZ, 1e-9);

    // 114.35 MHz lies in the upper half of the zone: it reads as 5 MHz with the spectrum inverted.
    const auto b = samples(ctx, 1, 40, CVTYPE_NARROWBAND);
    EXPECT_NEAR(std::abs(b[3]), 2147483647.0 * std::pow(10.0, -20 / 20.0), 2);
    EXPECT_NEAR(mean_step(b), -TWO_PI * residual(5e6, word_for(5e6)) * 460 / ADC_HZ, 1e-9);

    const auto c = samples(ctx, 2, 40, CVTYPE_NARROWBAND);
    EXPECT_NEAR(std::abs(c[5]), 2147483647.0 * std::pow(10.0, -1 / 20.0), 2);

    // 100 Hz off its DDS word, at the wideband rate.
    const auto d = samples(ctx, 3, 40, CVTYPE_WIDEBAND);
    EXPECT_NEAR(mean_step(d), TWO_PI * (100 + residual(40e6, words[3])) * 46 / ADC_HZ, 1e-9);
    ctx.set_run(false);
}

TEST(InstrumentSamples, ScenarioFileSetsTheSignalsBeforeTheSerialText)
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "varnex-calvaro-scenario.txt";
    // A value that is no number (seed) reads as 0 and spoils nothing else.
    std::ofstream(path) << "# levels, then a split\n in0 = 10e6:-20 \nin1=10e6:-20  # overridden\nsrc3=0\nseed=none\n";
    setenv("VARNEX_SIM_CALVARO", path.c_str(), 1);
    UNIT unit("58960.000002|pace=0,adc_noise=off,in1=10e6:-30");
    unsetenv("VARNEX_SIM_CALVARO");
    std::filesystem::remove(path);
    CV_IO_CONTEXT ctx("58960.000002", 32, 0x100000);
    ASSERT_TRUE(ctx.connect());
    ASSERT_TRUE(ctx.load_dds({word_for(10e6), word_for(10e6), word_for(10e6), word_for(10e6)}));
    ASSERT_TRUE(ctx.select_streams(1));
    ASSERT_TRUE(ctx.set_run(true));
    const auto a = samples(ctx, 0, 4, CVTYPE_NARROWBAND);
    const auto b = samples(ctx, 1, 4, CVTYPE_NARROWBAND);
    const auto d = samples(ctx, 3, 4, CVTYPE_NARROWBAND);
    EXPECT_NEAR(std::abs(a[0]), 2147483647.0 * std::pow(10.0, -20 / 20.0), 2);
    EXPECT_NEAR(std::abs(b[0]), 2147483647.0 * std::pow(10.0, -30 / 20.0), 2);
    EXPECT_NEAR(std::abs(d[0]), 2147483647.0 * std::pow(10.0, -20 / 20.0), 2);
    ctx.set_run(false);
}

}  // namespace
