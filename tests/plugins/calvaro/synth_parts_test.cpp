// The parts the simulated instrument's signal model makes its samples with, against closed
// forms: the points of the unit circle against std::polar, the source noise against the normal
// distribution out to its tails, and samples made in blocks of any size against one at a time; and
// what making a unit costs.
#include "sim/calvaro/iq_synth.h"
#include "sim/calvaro/normal_noise.h"
#include "sim/calvaro/unit_phasor.h"

#include <gtest/gtest.h>

#include <memory>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr double TWO_PI = 2 * std::numbers::pi;
constexpr long double TWO_TO_64 = 18446744073709551616.0L;

TEST(SynthParts, UnitPhasorsLieOnTheCircleAsPreciselyAsPolar)
{
    std::mt19937_64 random(7);
    std::vector<uint64_t> phases = {0, 1, uint64_t{1} << 53, (uint64_t{1} << 54) - 1, uint64_t{1} << 63, UINT64_MAX};
    for (int i = 0; i < 200000; ++i)
        phases.push_back(random());
    // std::polar of the angle as a double (-pi..pi) is as near as the double angle allows.
    double worst = 0, worst_polar = 0;
    for (uint64_t phase : phases) {
        const long double angle =
            static_cast<long double>(static_cast<int64_t>(phase)) / TWO_TO_64 * 2 * std::numbers::pi_v<long double>;
        const std::complex<double> exact(static_cast<double>(std::cos(angle)), static_cast<double>(std::sin(angle)));
        worst = std::max(worst, std::abs(usbsim::unit_phasor(phase) - exact));
        worst_polar = std::max(worst_polar, std::abs(std::polar(1.0, static_cast<double>(angle)) - exact));
    }
    EXPECT_LT(worst, 1e-15);
    EXPECT_LT(worst, 2 * worst_polar);
}

TEST(SynthParts, FixedPhasesWrapAnyAngleIntoOneCycle)
{
    for (double radians : {0.0, 1e-9, -1e-9, 1.0, -3.0, 3.2, -3.2, 100.0, -1e4}) {
        const double wrapped = std::remainder(radians, TWO_PI);
        const double back =
            static_cast<double>(static_cast<int64_t>(usbsim::fixed_phase(radians))) / static_cast<double>(TWO_TO_64) * TWO_PI;
        EXPECT_NEAR(back, wrapped, 1e-12 * std::max(1.0, std::fabs(radians))) << radians;
    }
}

// Four million values: their variance and kurtosis, and the share beyond 1 to 5 sigma against
// erfc, each to five standard errors (a sum of uniforms, as the ADCs' noise is, has no values
// past 3.46 sigma).
TEST(SynthParts, SourceNoiseIsNormalToItsTails)
{
    constexpr int COUNT = 4000000;
    usbsim::NORMAL_NOISE noise(12345);
    double sum = 0, sum2 = 0, sum4 = 0;
    int beyond[5] = {};
    for (int i = 0; i < COUNT; ++i) {
        const double x = noise.next();
        sum += x;
        sum2 += x * x;
        sum4 += x * x * x * x;
        for (int k = 0; k < 5; ++k)
            beyond[k] += std::fabs(x) > k + 1;
    }
    EXPECT_NEAR(sum / COUNT, 0, 5 / std::sqrt(COUNT));
    EXPECT_NEAR(sum2 / COUNT, 1, 5 * std::sqrt(2.0 / COUNT));
    EXPECT_NEAR(sum4 / COUNT, 3, 5 * std::sqrt(96.0 / COUNT));
    for (int k = 0; k < 5; ++k) {
        const double p = std::erfc((k + 1) / std::sqrt(2.0));
        EXPECT_NEAR(beyond[k], p * COUNT, 5 * std::sqrt(p * COUNT) + 1) << "beyond " << k + 1 << " sigma";
    }
}

// Noise, tones, a split jack and a step inside the run: the stream's samples do not depend on how
// many a call asks for.
TEST(SynthParts, SamplesDoNotDependOnTheBlocksTheyAreMadeIn)
{
    usbsim::SIGNAL_SETTINGS settings;
    settings.sources[0] = {10e6 + 2, -3, 1000, 0.3, 2000, 0.01, -120, -130};
    settings.sources[1] = {10e6, -3, 0, 0, 0, 0, -140};
    settings.jack_source = {0, 1, 0, 1};
    settings.steps.push_back({0.0001, 0, 10e6 + 500, -8});
    auto made = [&](int per_call, bool wideband) {
        usbsim::IQ_SYNTH synth(settings);
        synth.front_end.dds.fill(0x15710C2A);
        synth.front_end.dds[1] = 0x15710C2B;
        std::vector<uint8_t> bytes(32 * 600);
        for (int done = 0; done < 600; done += per_call)
            synth.fill(bytes.data() + 32 * done, per_call, wideband);
        return bytes;
    };
    for (bool wideband : {false, true}) {
        const std::vector<uint8_t> one_by_one = made(1, wideband);
        for (int per_call : {15, 40, 600})
            EXPECT_EQ(made(per_call, wideband), one_by_one) << per_call << (wideband ? " wideband" : " narrowband");
    }
}

// Each simulated unit has two decimators whose noise shape takes a factorisation far costlier than
// the rest of the unit: the units of a process share one per decimation ratio, where two for each
// unit made the first scan of a bus of sixteen units wait for them.
TEST(SynthParts, UnitsShareTheirDecimatorsNoiseShape)
{
    usbsim::SIGNAL_SETTINGS settings;
    std::vector<std::unique_ptr<usbsim::IQ_SYNTH>> units;
    const int before = usbsim::cic_noise_factorisations();
    units.push_back(std::make_unique<usbsim::IQ_SYNTH>(settings));
    const int after_one = usbsim::cic_noise_factorisations();
    EXPECT_LE(after_one - before, 2);   // none when another unit of the process came first
    for (int i = 1; i < 16; ++i)
        units.push_back(std::make_unique<usbsim::IQ_SYNTH>(settings));
    EXPECT_EQ(usbsim::cic_noise_factorisations(), after_one);
}

}  // namespace
