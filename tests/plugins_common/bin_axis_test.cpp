// The offsets of a spectrum segment's bins: where each bin lies after the shift, which bins show,
// and the segments that would show none.
#include <gtest/gtest.h>

#include "common/bin_axis.h"

#include <cmath>

namespace {

TEST(BinAxis, BinOffsetsAreTheirFrequenciesAfterTheShift)
{
    // A 1 kHz tone in 10 Hz bins sits at exactly 1000 Hz, not half a bin higher.
    const BIN_AXIS axis = segment_bin_axis(1024, 10240, 5, 4000, ZERO_BIN::SHOWN);
    EXPECT_DOUBLE_EQ(axis.offsets[512 + 100], 1000);
    EXPECT_DOUBLE_EQ(axis.offsets[512], 0);
    EXPECT_EQ(axis.first_visible, 513);
    EXPECT_DOUBLE_EQ(axis.offsets[513], 10);   // half a bin above the row's lowest offset
    EXPECT_EQ(axis.last_visible, 512 + 400);
    EXPECT_DOUBLE_EQ(axis.offsets[912], 4000);

    // Odd counts: the zero bin is at points / 2 as the shift puts it, shown or not.
    const BIN_AXIS odd = segment_bin_axis(9, 90, 0, 30, ZERO_BIN::SHOWN);
    EXPECT_DOUBLE_EQ(odd.offsets[4], 0);
    EXPECT_EQ(odd.first_visible, 4);
    EXPECT_EQ(odd.last_visible, 7);
    const BIN_AXIS above_zero = segment_bin_axis(9, 90, 0, 30, ZERO_BIN::HIDDEN);
    EXPECT_EQ(above_zero.first_visible, 5);
    EXPECT_DOUBLE_EQ(above_zero.offsets[5], 10);   // a whole bin above the lowest offset
    EXPECT_EQ(above_zero.last_visible, 7);

    EXPECT_TRUE(segment_bin_axis(0, 100, 1, 10, ZERO_BIN::SHOWN).offsets.empty());
}

// 16 bins of 10 Hz, bin 8 at 0 Hz and the highest at 70 Hz below the Nyquist frequency of 80 Hz.
// An end bin within a hundredth of a bin (0.1 Hz) of the row's offset, on either side and not
// below 0 Hz, takes the offset; a row ending further from its bins, by half a bin or by most of
// one, shows its end bins at their own frequencies.
TEST(BinAxis, AnEndBinTakesTheRowsOffsetOnlyWithinAHundredthOfABin)
{
    struct CASE {
        double lowest, highest;
        ZERO_BIN zero;
        int first;
        double first_hz;
        int last;
        double last_hz;
    };
    const CASE cases[] = {
        {5, 65, ZERO_BIN::SHOWN, 9, 10, 14, 60},          // half a bin beyond each end bin
        {5, 79.9, ZERO_BIN::SHOWN, 9, 10, 15, 70},        // most of a bin beyond the highest bin
        {5, 80, ZERO_BIN::SHOWN, 9, 10, 15, 70},          // a whole bin beyond it
        {5, 1e5, ZERO_BIN::SHOWN, 9, 10, 15, 70},         // far beyond the Nyquist frequency
        {9.95, 30.05, ZERO_BIN::SHOWN, 9, 9.95, 11, 30.05},   // just beyond the end bins
        {10.05, 29.95, ZERO_BIN::SHOWN, 9, 10.05, 11, 29.95}, // just inside them: still shown
        {10.2, 29.8, ZERO_BIN::SHOWN, 10, 20, 10, 20},    // a fiftieth of a bin inside: not shown
        {0, 30, ZERO_BIN::HIDDEN, 9, 10, 11, 30},         // a whole bin below the lowest bin
        {0.5, 30, ZERO_BIN::HIDDEN, 9, 10, 11, 30},
        {0.05, 30, ZERO_BIN::SHOWN, 8, 0.05, 11, 30},
        {-5000, 5000, ZERO_BIN::SHOWN, 8, 0, 15, 70},     // below 0 Hz: the 0 Hz bin stays there
        {-5000, 5000, ZERO_BIN::HIDDEN, 9, 10, 15, 70},
        {-5, 35, ZERO_BIN::HIDDEN, 9, 10, 11, 30},
        {-0.05, 35, ZERO_BIN::SHOWN, 8, 0, 11, 30},       // never labelled below 0 Hz
        {12, 18, ZERO_BIN::SHOWN, 10, 20, 9, 10},         // none shown: labels left as they are
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lowest << " to " << c.highest);
        const BIN_AXIS axis = segment_bin_axis(16, 160, c.lowest, c.highest, c.zero);
        ASSERT_EQ(axis.first_visible, c.first);
        ASSERT_EQ(axis.last_visible, c.last);
        EXPECT_DOUBLE_EQ(axis.offsets[static_cast<size_t>(c.first)], c.first_hz);
        EXPECT_DOUBLE_EQ(axis.offsets[static_cast<size_t>(c.last)], c.last_hz);
        for (int j = 0; j < 16; ++j) {
            if (j != c.first && j != c.last) {
                EXPECT_DOUBLE_EQ(axis.offsets[static_cast<size_t>(j)], (j - 8) * 10.0) << j;
            }
        }
    }
}

// The 77300A's narrowband rate decimated by 10 gives 1024 bins of 24.305733 Hz at the nominal
// clock; a row ending at that output's Nyquist frequency, 12444.535 Hz, ends a whole bin beyond
// its highest bin. A run's bin width comes from the unit's measured clock, a little off the
// nominal one: at each such rate the highest bin keeps its own frequency (about 12420.23 Hz) and
// the lowest its own above 5000 Hz. A row written to end at the highest bin's nominal frequency
// ends on it at each rate, the bin shown and labelled with the row's offset.
TEST(BinAxis, ARowEndingAtTheNyquistFrequencyKeepsItsHighestBinWhereItWasMeasuredAtEveryRate)
{
    constexpr double NOMINAL_HZ = 114489725.0 / 460 / 10;
    constexpr double NYQUIST_HZ = 12444.535326086956;
    const double top_bin_hz = 511 * (NOMINAL_HZ / 1024);
    for (const double ppm : {-2.0, -0.2, 0.0, 0.2, 2.0}) {
        const double output_hz = NOMINAL_HZ * (1 + ppm * 1e-6);
        const double width = output_hz / 1024;
        SCOPED_TRACE(testing::Message() << ppm << " ppm");
        const BIN_AXIS row = segment_bin_axis(1024, output_hz, 5000, NYQUIST_HZ, ZERO_BIN::SHOWN);
        ASSERT_EQ(row.last_visible, 1023);
        EXPECT_EQ(row.offsets[1023], 511 * width);
        EXPECT_NEAR(row.offsets[1023], 12420.23, 0.03);
        ASSERT_EQ(row.first_visible, 512 + 206);
        EXPECT_EQ(row.offsets[512 + 206], 206 * width);

        const BIN_AXIS on_bin = segment_bin_axis(1024, output_hz, 5000, top_bin_hz, ZERO_BIN::SHOWN);
        ASSERT_EQ(on_bin.last_visible, 1023);
        EXPECT_EQ(on_bin.offsets[1023], top_bin_hz);
    }
}

// The same row at every width of these counts and decimations, where 512 w - 511 w may round below
// w: the highest bin keeps its own frequency, also for an offset just below the Nyquist frequency.
TEST(BinAxis, ARowEndingAtTheNyquistFrequencyKeepsItsHighestBinWhereItWasMeasured)
{
    int widths = 0;
    for (const int points : {16, 1024, 2048, 4096}) {
        for (int decimation = 1; decimation <= 200; ++decimation) {
            const double output_hz = 114489725.0 / 460 / decimation;
            const double width = output_hz / points;
            const double own = (points / 2 - 1) * width;
            const double nyquist = (points / 2) * width;
            SCOPED_TRACE(testing::Message() << points << " bins of " << output_hz << " Hz");
            for (const double highest : {nyquist, std::nextafter(nyquist, 0.0)}) {
                const BIN_AXIS at = segment_bin_axis(points, output_hz, 0, highest, ZERO_BIN::SHOWN);
                ASSERT_EQ(at.last_visible, points - 1);
                EXPECT_EQ(at.offsets[static_cast<size_t>(points - 1)], own);
            }
            widths += nyquist - own < width ? 1 : 0;
        }
    }
    EXPECT_GT(widths, 0);   // some of these widths are ones where the difference rounds below a bin
}

// The same bins. A segment shows bins when one above 0 Hz lies within its offsets: a bin at
// 0 Hz alone lies off every noise view.
TEST(BinAxis, ASegmentShowsBinsOnlyWhenOneAbove0HzLiesWithinItsOffsets)
{
    struct CASE {
        double lowest, highest;
        ZERO_BIN zero;
        int first, last;
        bool shows;
    };
    const CASE cases[] = {
        {0, 0, ZERO_BIN::SHOWN, 8, 8, false},           // the 0 Hz bin alone
        {-5000, 0, ZERO_BIN::SHOWN, 8, 8, false},
        {0, 5, ZERO_BIN::SHOWN, 8, 8, false},
        {0, 10, ZERO_BIN::SHOWN, 8, 9, true},
        {0, 0, ZERO_BIN::HIDDEN, 9, -1, false},
        {70, 1e6, ZERO_BIN::SHOWN, 15, 15, true},       // the highest bin alone
        {70.5, 1e6, ZERO_BIN::SHOWN, 16, 15, false},    // between it and the Nyquist frequency
        {80, 1e6, ZERO_BIN::SHOWN, 16, 15, false},      // at the Nyquist frequency
        {90, 1e6, ZERO_BIN::HIDDEN, 16, 15, false},     // above it
        {12, 18, ZERO_BIN::SHOWN, 10, 9, false},        // between two bins
        {-50, -1, ZERO_BIN::SHOWN, 8, -1, false},       // below 0 Hz
        {-5, 5, ZERO_BIN::SHOWN, 8, 8, false},          // across 0 Hz: the 0 Hz bin alone
        {-5, 5, ZERO_BIN::HIDDEN, 9, -1, false},
        {-5, 15, ZERO_BIN::HIDDEN, 9, 9, true},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lowest << " to " << c.highest);
        const BIN_AXIS axis = segment_bin_axis(16, 160, c.lowest, c.highest, c.zero);
        EXPECT_EQ(axis.first_visible, c.first);
        EXPECT_EQ(axis.last_visible, c.last);
        EXPECT_EQ(axis.shows_bins(), c.shows);
    }
}

}  // namespace
