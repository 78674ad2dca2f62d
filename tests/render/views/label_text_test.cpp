#include "render/views/label_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "settings/settings.h"

namespace {

// Sets the two label settings for one test and restores them afterwards.
class LabelText : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_exp_ = INI_tau_label_exp;
        saved_x_labels_ = INI_linear_X_labels;
        INI_tau_label_exp = 0;
        INI_linear_X_labels = 's';
    }
    void TearDown() override
    {
        INI_tau_label_exp = saved_exp_;
        INI_linear_X_labels = saved_x_labels_;
    }

private:
    int32_t saved_exp_ = 0;
    int32_t saved_x_labels_ = 0;
};

struct TAU_CASE {
    double tau;
    bool exponent_labels;
    bool force_real;
    bool precise;
    const char* text;
};

TEST_F(LabelText, TauText)
{
    const TAU_CASE cases[] = {
        {0.1, false, false, true, "0.1s"},
        {0.1234, true, false, true, "0.123s"},
        {2.0, true, false, true, "2s"},
        {1000, true, false, false, "1E3s"},
        {3e-5, true, false, false, "3E-5s"},
        {1000, true, true, false, "1000s"},
        {100, false, false, false, "100s"},
        {0.01, false, false, false, "0.01s"},
        {0.5, false, false, false, "0.5s"},
        {2.5, false, false, false, "3s"},
        {-2.5, false, false, false, "-3s"},
        {1.0, false, false, false, "1s"},
        {0.99, false, false, false, "0.99s"},
        {0.123, false, false, false, "0.12s"},
        {1.5e-5, false, false, false, "1.5E-5s"},
        {1e10, false, false, false, "10000000000s"},
    };
    for (const TAU_CASE& c : cases) {
        SCOPED_TRACE(c.tau);
        INI_tau_label_exp = c.exponent_labels;
        char text[32];
        EXPECT_STREQ(tau_text(c.tau, c.force_real, text, sizeof text, c.precise), c.text);
    }
}

struct ELAPSED_CASE {
    int32_t form;
    double seconds;
    const char* text;
};

TEST_F(LabelText, ElapsedTimeText)
{
    const ELAPSED_CASE cases[] = {
        {'H', 7200.4, "2h"},
        {'H', 90061, "1d 1h"},
        {'h', 3725, "1h 2m 5s"},
        {'h', 65, "1m 5s"},
        {'h', 0.25, "250 ms"},
        {'h', 0.0125, "12.5 ms"},
        {'m', 3725, "1h 2m"},
        {'m', 3600, "1h"},
        {'s', 2.5, "3s"},
        {'s', 0.25, "0.25s"},
        {'x', 12345.6, "12346s"},
    };
    for (const ELAPSED_CASE& c : cases) {
        SCOPED_TRACE(c.seconds);
        INI_linear_X_labels = c.form;
        char text[32];
        EXPECT_STREQ(elapsed_time_text(c.seconds, text, sizeof text), c.text);
    }
    // The exponent setting changes tau labels only.
    INI_tau_label_exp = 1;
    INI_linear_X_labels = 's';
    EXPECT_STREQ(elapsed_time_text(1000, nullptr, 0), "1000s");
}

TEST_F(LabelText, FrequencyTexts)
{
    char text[32];
    EXPECT_STREQ(freq_khz_text(1500, text, sizeof text), "1.5 kHz");
    EXPECT_STREQ(freq_khz_text(10e6, text, sizeof text), "10000 kHz");
    EXPECT_STREQ(freq_khz_text(1234, text, sizeof text), "1.234 kHz");
    EXPECT_STREQ(freq_khz_int_text(1500, text, sizeof text), "2 kHz");
    EXPECT_STREQ(freq_khz_int_text(1499, text, sizeof text), "1 kHz");
    EXPECT_STREQ(freq_khz_int_text(-1500, text, sizeof text), "-2 kHz");
    EXPECT_STREQ(freq_khz_int_text(0, text, sizeof text), "0 kHz");
}

TEST_F(LabelText, Buffers)
{
    // Without a buffer each function writes into its own.
    const char* tau = tau_text(100, false, nullptr, 0, false);
    const char* khz = freq_khz_text(1500, nullptr, 0);
    EXPECT_NE(tau, khz);
    EXPECT_STREQ(tau, "100s");
    EXPECT_STREQ(khz, "1.5 kHz");

    // The text is cut to size - 1 and the buffer cleared over its whole size.
    char text[16];
    std::memset(text, 'x', sizeof text);
    EXPECT_STREQ(freq_khz_text(123456789, text, 6), "12345");
    EXPECT_EQ(text[6], 'x');
    std::memset(text, 'x', sizeof text);
    tau_text(1, false, text, 10, false);
    EXPECT_EQ(std::string(text, 10), std::string("1s\0\0\0\0\0\0\0\0", 10));

    // A size below 1 leaves the buffer alone.
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(freq_khz_int_text(1500, text, 0), text);
    EXPECT_EQ(text[0], 'x');
}

TEST_F(LabelText, SizeMinusOneFailsTheConsistencyCheck)
{
    char text[8];
    EXPECT_DEATH(freq_khz_text(1, text, -1), "text_array_size != -1");
}

TEST(GroupedNumber, Texts)
{
    const std::pair<double, const char*> cases[] = {
        {1234567, "1 234 567"},
        {10000000, "10 000 000"},
        {10000000.0004, "10 000 000"},
        {1234.5678, "1 234.568"},
        {10000000.25, "10 000 000.250"},
        {999.9995, "1 000"},
        {999.5, "999.500"},
        {100, "100"},
        {1000, "1 000"},
        {0.5, "0.500"},
        {0.3, "0.300"},
        {0.0004, "0"},
        {0, "0"},
        {-5, "0"},
        {1, "1"},
    };
    for (const auto& [value, text] : cases) {
        SCOPED_TRACE(value);
        EXPECT_STREQ(format_grouped_number(value), text);
    }
}

}  // namespace
