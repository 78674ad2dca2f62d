// Reading numbers from text and tidying number texts, whatever the C locale.
#include "platform/dsp/number_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <string>

TEST(NumberText, FastAtofReadsAndAdvances)
{
    struct {
        const char* text;
        double value;
        size_t consumed;
    } cases[] = {
        {"12.5,7", 12.5, 4},  {"  -3e2 x", -300, 6},  {"+.25", 0.25, 4},  {"1.#INF", HUGE_VAL, 6},
        {"-1.#INF0", -HUGE_VAL, 8}, {"inf", HUGE_VAL, 3}, {"7", 7, 1}, {"1e400", HUGE_VAL, 5},
    };
    for (const auto& c : cases) {
        const char* p = c.text;
        bool valid = false;
        EXPECT_EQ(fast_atof(&p, &valid), c.value) << c.text;
        EXPECT_TRUE(valid) << c.text;
        EXPECT_EQ(size_t(p - c.text), c.consumed) << c.text;
    }
    for (const char* text : {"1.#IND", "1.#QNAN", "nan"}) {
        const char* p = text;
        bool valid = false;
        EXPECT_TRUE(std::isnan(fast_atof(&p, &valid))) << text;
        EXPECT_TRUE(valid);
    }
    for (const char* text : {"", "abc", "  .", "-"}) {
        const char* p = text;
        bool valid = true;
        EXPECT_EQ(fast_atof(&p, &valid), 0.0);
        EXPECT_FALSE(valid) << text;
        EXPECT_EQ(p, text);
    }
    bool valid = false;
    EXPECT_EQ(fast_atof_str("58660", &valid), 58660.0);
    EXPECT_TRUE(valid);
}

TEST(NumberText, ReadsTheDecimalPointWhateverTheLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma installed";
    EXPECT_EQ(fast_atof_str("2.5", nullptr), 2.5);
    EXPECT_EQ(varnex::dsp::format_fixed(2.5, 2), "2.50");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(NumberText, NthNumericSubstring)
{
    const char* line = "T=23.5C, P=-1.5e3 hPa; ch 7";
    double v = 0;
    const char* p = line;
    ASSERT_TRUE(nth_numeric_substring(&p, 1, &v));
    EXPECT_EQ(v, 23.5);
    p = line;
    ASSERT_TRUE(nth_numeric_substring(&p, 2, &v));
    EXPECT_EQ(v, -1500.0);
    EXPECT_STREQ(p, " hPa; ch 7");
    p = line;
    ASSERT_TRUE(nth_numeric_substring(&p, 3, &v));
    EXPECT_EQ(v, 7.0);
    p = line;
    EXPECT_FALSE(nth_numeric_substring(&p, 4, &v));
    EXPECT_FALSE(nth_numeric_substring(&p, 0, &v));
    EXPECT_EQ(p, line);
}

TEST(NumberText, CleanNumTrimsSuperfluousZeros)
{
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"12.50", "12.5"},          {"3.00", "3"},           {"+12.0 dB", "+12 dB"},
        {"1.0E+003", "1E3"},        {"2.50E-06 s", "2.5E-6 s"}, {"1.00E+00", "1"},
        {"100", "100"},             {"0.010 Hz", "0.01 Hz"}, {"x1.50, 2.000", "x1.50, 2"},
        {"10.000 kHz", "10 kHz"},   {"-4.00E-11", "-4E-11"}, {"", ""},
    };
    for (const auto& c : cases) {
        char buffer[64];
        std::strcpy(buffer, c.in);
        clean_num(buffer, sizeof buffer);
        EXPECT_STREQ(buffer, c.out) << c.in;
    }
}

TEST(NumberText, RemoveTrailingZeroes)
{
    struct {
        const char* in;
        char point;
        const char* out;
    } cases[] = {
        {"1.500", '.', "1.5"}, {"2.000", '.', "2"}, {"100", '.', "100"},
        {"1,250", ',', "1,25"}, {"1.5E100", '.', "1.5E100"}, {"1.50 MHz", '.', "1.50 MHz"},
    };
    for (const auto& c : cases) {
        char buffer[32];
        std::strcpy(buffer, c.in);
        remove_trailing_zeroes(buffer, c.point);
        EXPECT_STREQ(buffer, c.out) << c.in;
    }
}

TEST(NumberText, PowerString)
{
    EXPECT_STREQ(power_string(-3), "0.001");
    EXPECT_STREQ(power_string(0), "1");
    EXPECT_STREQ(power_string(5), "100000");
    EXPECT_STREQ(power_string(6), "1E6");
    EXPECT_STREQ(power_string(-12), "1E-12");
}

TEST(NumberText, QuantizeToDecile)
{
    struct {
        double in, out;
    } cases[] = {
        {1234, 1000}, {1567, 2000}, {9.6, 10}, {0.034, 0.03}, {0.00071, 0.0007},
        {-25, -30},   {0, 0},       {1, 1},    {85000, 90000},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(quantize_to_decile(c.in), c.out) << c.in;
}
