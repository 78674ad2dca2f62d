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
    EXPECT_DOUBLE_EQ(axis.offsets[513], 5);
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
// An end bin takes the row's offset only when that lies less than a bin beyond it and not below
// 0 Hz: a row reaching further shows its bins at their own frequencies.
TEST(BinAxis, AnEndBinMovesOntoTheRowsOffsetOnlyByLessThanABin)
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
        {5, 65, ZERO_BIN::SHOWN, 9, 5, 14, 65},          // rows meeting between bins
        {5, 79.9, ZERO_BIN::SHOWN, 9, 5, 15, 79.9},
        {5, 80, ZERO_BIN::SHOWN, 9, 5, 15, 70},          // a whole bin beyond the highest bin
        {5, 1e5, ZERO_BIN::SHOWN, 9, 5, 15, 70},         // far beyond the Nyquist frequency
        {0, 30, ZERO_BIN::HIDDEN, 9, 10, 11, 30},        // a whole bin below the lowest bin
        {0.5, 30, ZERO_BIN::HIDDEN, 9, 0.5, 11, 30},
        {-5000, 5000, ZERO_BIN::SHOWN, 8, 0, 15, 70},    // below 0 Hz: the 0 Hz bin stays there
        {-5000, 5000, ZERO_BIN::HIDDEN, 9, 10, 15, 70},
        {-5, 35, ZERO_BIN::HIDDEN, 9, 10, 11, 35},       // never labelled below 0 Hz
        {-5, 35, ZERO_BIN::SHOWN, 8, 0, 11, 35},
        {12, 18, ZERO_BIN::SHOWN, 10, 20, 9, 10},        // none shown: labels left as they are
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

// A row ending at its output's Nyquist frequency ends a whole bin beyond its highest bin, however
// the bin width rounds: 512 bins of 24.305733 Hz from the 77300A's narrowband rate decimated by 10
// end at 12444.535 Hz, where 512 w - 511 w rounds below w. The highest bin keeps its own frequency
// at every width; an offset just below the Nyquist frequency still labels it.
TEST(BinAxis, ARowEndingAtTheNyquistFrequencyKeepsItsHighestBinWhereItWasMeasured)
{
    const BIN_AXIS row = segment_bin_axis(1024, 114489725.0 / 460 / 10, 5000, 12444.535326086956, ZERO_BIN::SHOWN);
    ASSERT_EQ(row.last_visible, 1023);
    EXPECT_NEAR(row.offsets[1023], 12420.23, 0.005);

    int widths = 0;
    for (const int points : {16, 1024, 2048, 4096}) {
        for (int decimation = 1; decimation <= 200; ++decimation) {
            const double output_hz = 114489725.0 / 460 / decimation;
            const double width = output_hz / points;
            const double own = (points / 2 - 1) * width;
            const double nyquist = (points / 2) * width;
            SCOPED_TRACE(testing::Message() << points << " bins of " << output_hz << " Hz");
            const BIN_AXIS at = segment_bin_axis(points, output_hz, 0, nyquist, ZERO_BIN::SHOWN);
            ASSERT_EQ(at.last_visible, points - 1);
            EXPECT_EQ(at.offsets[static_cast<size_t>(points - 1)], own);
            const double below = std::nextafter(nyquist, 0.0);
            const BIN_AXIS under = segment_bin_axis(points, output_hz, 0, below, ZERO_BIN::SHOWN);
            EXPECT_EQ(under.offsets[static_cast<size_t>(points - 1)], below);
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
