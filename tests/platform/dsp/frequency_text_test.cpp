// Frequency texts and the display estimate.
#include "platform/dsp/frequency_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

TEST(FrequencyText, CoarseTexts)
{
    struct {
        double hz;
        const char* text;
    } cases[] = {
        {10, "10 Hz"}, {1500, "1.5 kHz"}, {100000, "100 kHz"}, {0.05, "0.05 Hz"},
        {1e6, "1 MHz"}, {12345678, "12.3 MHz"}, {2.5e9, "2.5 GHz"}, {0, "0 Hz"}, {-1500, "-1.5 kHz"},
        // A limit read from a hand-edited settings file may have no magnitude at all.
        {std::numeric_limits<double>::infinity(), "inf Hz"},
        {-std::numeric_limits<double>::infinity(), "-inf Hz"},
        {std::numeric_limits<double>::quiet_NaN(), "nan Hz"},
    };
    for (const auto& c : cases) {
        char buffer[64];
        EXPECT_EQ(coarse_freq_printf(c.hz, buffer, sizeof buffer), buffer);
        EXPECT_STREQ(buffer, c.text) << c.hz;
    }
}

TEST(FrequencyText, FineTexts)
{
    char buffer[24];
    fine_freq_printf(1234.5678, 1, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "1.2345678 kHz");
    fine_freq_printf(1500, 0, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "1.5kHz");
    fine_freq_printf(10.00000001e6, 1, buffer, sizeof buffer);   // ten significant digits
    EXPECT_STREQ(buffer, "10 MHz");
    fine_freq_printf(60, 1, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "60 Hz");
    fine_freq_printf(-std::numeric_limits<double>::infinity(), 0, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "-infHz");
    // A null buffer gives a static text; a short buffer cuts the text.
    EXPECT_STREQ(fine_freq_printf(0.125, 1, nullptr, -1), "0.125 Hz");
    char small[5];
    fine_freq_printf(1234.5678, 1, small, sizeof small);
    EXPECT_STREQ(small, "1.23");
}

TEST(FrequencyText, MHzDisplayEstimate)
{
    char text[64];
    EXPECT_DOUBLE_EQ(MHz_display_estimate(10000012.3, 3, text, sizeof text), 10000000.0);
    EXPECT_STREQ(text, "10.000 MHz");
    EXPECT_DOUBLE_EQ(MHz_display_estimate(10000512.3, 3, text, sizeof text), 10001000.0);
    EXPECT_STREQ(text, "10.001 MHz");
    EXPECT_DOUBLE_EQ(MHz_display_estimate(5123456.0, 0, nullptr, 0), 5000000.0);
    EXPECT_DOUBLE_EQ(MHz_display_estimate(5123456.0, 6, text, sizeof text), 5123456.0);
    EXPECT_STREQ(text, "5.123456 MHz");
}
