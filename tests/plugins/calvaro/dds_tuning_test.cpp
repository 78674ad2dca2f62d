#include "calvaro/device/dds_tuning.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double CLOCK = 114.489725e6;

TEST(DdsTuning, WordsZonesAndResidualsByExactIntegers)
{
    struct CASE {
        double input_hz;
        uint32_t word;
        int zone;
        double folded_hz;
    };
    const CASE cases[] = {
        {10e6, 0x165C2E8Au, 1, 10e6},
        {80e6, 0xB2E17453u, 2, CLOCK - 80e6},
        {150e6, 0, 3, 150e6 - CLOCK},
    };
    for (const CASE& c : cases) {
        const DDS_TUNING t = dds_tuning(CLOCK, c.input_hz);
        EXPECT_EQ(t.zone, c.zone) << c.input_hz;
        EXPECT_NEAR(t.folded_hz, c.folded_hz, 1e-6) << c.input_hz;
        // The word of the folded frequency, rounded, from integer arithmetic on the clock in Hz.
        const uint64_t folded_mhz_word =
            (static_cast<uint64_t>(std::llround(t.folded_hz)) * (uint64_t{1} << 32) + 57244862) / 114489725;
        const uint32_t expected = c.zone % 2 == 0 ? static_cast<uint32_t>(0u - static_cast<uint32_t>(folded_mhz_word))
                                                  : static_cast<uint32_t>(folded_mhz_word);
        EXPECT_EQ(t.word, expected) << c.input_hz;
        if (c.word != 0) {
            EXPECT_EQ(t.word, c.word) << c.input_hz;
        }
        const double tuned = static_cast<double>(folded_mhz_word) * CLOCK / 4294967296.0 - t.folded_hz;
        EXPECT_NEAR(t.residual_hz, c.zone % 2 == 0 ? -tuned : tuned, 1e-9) << c.input_hz;
        EXPECT_LE(std::fabs(t.residual_hz), CLOCK / 8589934592.0) << c.input_hz;
    }
    EXPECT_NEAR(dds_tuning(CLOCK, 10e6).residual_hz, -0.00984267, 1e-8);
}

TEST(DdsTuning, ResidualStaysWithinHalfAStepOverTheRange)
{
    for (double f = 1e6; f < 400e6; f += 7.123457e6) {
        for (double clock : {97.023e6, 114.489725e6, 124.921e6}) {
            EXPECT_LE(std::fabs(dds_tuning(clock, f).residual_hz), clock / 8589934592.0 * (1 + 1e-9)) << f;
        }
    }
}

TEST(DdsTuning, FoldingKeepsTheFirstZoneAndMirrorsEvenZones)
{
    EXPECT_EQ(fold_to_first_zone(CLOCK, 10e6).zone, 1);
    const FOLDED_INPUT folded = fold_to_first_zone(CLOCK, 150e6);
    EXPECT_EQ(folded.zone, 3);
    EXPECT_NEAR(folded.alias_hz, 35.510275e6, 1e-6);
    EXPECT_EQ(fold_to_first_zone(CLOCK, CLOCK - 1e6).zone, 2);
    EXPECT_NEAR(fold_to_first_zone(CLOCK, CLOCK - 1e6).alias_hz, 1e6, 1e-6);
}

TEST(SpurCheck, AHarmonicOnTheClockFailsAndAClearInputPasses)
{
    SPUR_DISTANCES d;
    // The tenth harmonic of 10 MHz lies on a 100 MHz clock: distance 0.
    EXPECT_FALSE(check_spurs(100e6, 10e6, 1.0, &d));
    EXPECT_EQ(d.first_hz, 0);
    EXPECT_EQ(d.closest_hz, 0);
    const double inputs[4] = {10e6, 10e6, 10e6, 10e6};
    EXPECT_EQ(spur_margin(100e6, 0xF, inputs, &d), 0);
    // A masked-off channel does not count; no channel leaves the full margin.
    EXPECT_EQ(spur_margin(100e6, 0, inputs, nullptr), 1.0);
}

TEST(SpurCheck, MarginIsTheLargestPassingScale)
{
    const double inputs[4] = {10e6, 5e6, 80e6, 100e6};
    for (unsigned mask : {1u, 2u, 4u, 8u, 0xFu}) {
        const double margin = spur_margin(CLOCK, mask, inputs, nullptr);
        ASSERT_GE(margin, 0);
        ASSERT_LE(margin, 1);
        for (int ch = 0; ch < 4; ++ch) {
            if ((mask & (1u << ch)) != 0 && margin > 0) {
                EXPECT_TRUE(check_spurs(CLOCK, inputs[ch], margin, nullptr)) << mask;
            }
        }
        if (mask != 0xF && margin < 1.0) {
            const int ch = mask == 1 ? 0 : mask == 2 ? 1 : mask == 4 ? 2 : 3;
            EXPECT_FALSE(check_spurs(CLOCK, inputs[ch], margin + 0.01, nullptr)) << mask;
        }
    }
}

}  // namespace
