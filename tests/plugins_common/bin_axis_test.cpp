// The offsets of a spectrum segment's bins: where each bin lies after the shift, which bins show,
// and the segments that would show none.
#include <gtest/gtest.h>

#include "common/bin_axis.h"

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
    EXPECT_DOUBLE_EQ(above_zero.offsets[5], 0);   // labelled with the lowest offset
    EXPECT_EQ(above_zero.last_visible, 7);

    EXPECT_TRUE(segment_bin_axis(0, 100, 1, 10, ZERO_BIN::SHOWN).offsets.empty());
}

// 16 bins of 10 Hz, bin 8 at 0 Hz and the highest at 70 Hz below the Nyquist frequency of 80 Hz.
TEST(BinAxis, ASegmentShowsBinsOnlyWhenOneLiesWithinItsOffsets)
{
    struct CASE {
        double lowest, highest;
        ZERO_BIN zero;
        int first, last;   // first > last: none shows
    };
    const CASE cases[] = {
        {0, 0, ZERO_BIN::SHOWN, 8, 8},
        {0, 0, ZERO_BIN::HIDDEN, 9, -1},
        {70, 1e6, ZERO_BIN::SHOWN, 15, 15},      // the highest bin alone
        {70.5, 1e6, ZERO_BIN::SHOWN, 16, 15},    // between it and the Nyquist frequency
        {80, 1e6, ZERO_BIN::SHOWN, 16, 15},      // at the Nyquist frequency
        {90, 1e6, ZERO_BIN::HIDDEN, 16, 15},     // above it
        {12, 18, ZERO_BIN::SHOWN, 10, 9},        // between two bins
        {-50, -1, ZERO_BIN::SHOWN, 8, -1},       // below 0 Hz
        {-5, 5, ZERO_BIN::SHOWN, 8, 8},          // across 0 Hz: the 0 Hz bin alone
        {-5, 5, ZERO_BIN::HIDDEN, 9, -1},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lowest << " to " << c.highest);
        const BIN_AXIS axis = segment_bin_axis(16, 160, c.lowest, c.highest, c.zero);
        EXPECT_EQ(axis.first_visible, c.first);
        EXPECT_EQ(axis.last_visible, c.last);
        EXPECT_EQ(axis.shows_bins(), c.first <= c.last);
    }
}

}  // namespace
