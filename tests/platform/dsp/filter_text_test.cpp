// Filters from their text: Butterworth magnitudes, delays, instances and the error texts.
#include "platform/dsp/filter_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double pi = std::numbers::pi;

DSP_FID* create(double rate, std::string text, std::string* error = nullptr)
{
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    char* p = buffer.data();
    const char* message = "untouched";
    DSP_FID* filter = DSP_FID_create(rate, &p, &message);
    if (error)
        *error = message ? message : "";
    if (filter)
        EXPECT_EQ(message, nullptr);
    else
        EXPECT_NE(message, nullptr);
    return filter;
}

// Steady-state gain of an instance at frequency f: the output of a cosine correlated with
// the input's phasor over the second half of the run.
double measured_gain(DSP_FID* filter, double rate, double f)
{
    DSP_FID_INSTANCE* instance = DSP_FID_instance_create(filter);
    const int n = 40000;
    std::complex<double> sum;
    for (int i = 0; i < n; ++i) {
        const double w = 2 * pi * f * i / rate;
        const double y = DSP_FID_instance_process(instance, std::cos(w));
        if (i >= n / 2)
            sum += y * std::polar(1.0, -w);
    }
    DSP_FID_instance_destroy(instance);
    return 2 * std::abs(sum) / (n / 2);
}

}

struct ButterworthCase {
    const char* text;
    bool high_pass;
    int order;
    double corner;
};

TEST(FilterSpec, ButterworthMagnitudeFollowsItsClosedForm)
{
    const double rate = 2000;
    const ButterworthCase cases[] = {
        {"LP4/100", false, 4, 100}, {"lp 1 / 300", false, 1, 300}, {"LP3/50.5", false, 3, 50.5},
        {"HP2/10", true, 2, 10},    {"hp5/400", true, 5, 400},
    };
    for (const auto& c : cases) {
        DSP_FID* filter = create(rate, c.text);
        ASSERT_NE(filter, nullptr) << c.text;
        const double k = std::tan(pi * c.corner / rate);
        for (double f : {c.corner / 4, c.corner / 2, c.corner, c.corner * 1.5, c.corner * 2.5}) {
            if (f >= rate / 2)
                continue;
            const double ratio = std::tan(pi * f / rate) / k;
            const double expected = 1 / std::sqrt(1 + std::pow(c.high_pass ? 1 / ratio : ratio, 2 * c.order));
            EXPECT_NEAR(measured_gain(filter, rate, f), expected, 2e-3) << c.text << " at " << f;
        }
        DSP_FID_destroy(filter);
    }
}

TEST(FilterSpec, SampleDelayIsTheGroupDelayInThePassBand)
{
    // The group delay at 0 Hz of a low-pass, from the phase slope of its impulse response.
    for (const char* text : {"LP2/100", "LP4/50", "LP5/20"}) {
        const double rate = 1000;
        DSP_FID* filter = create(rate, text);
        DSP_FID_INSTANCE* instance = DSP_FID_instance_create(filter);
        std::vector<double> h(20000);
        for (size_t i = 0; i < h.size(); ++i)
            h[i] = DSP_FID_instance_process(instance, i == 0 ? 1.0 : 0.0);
        // Group delay at 0 Hz = sum n h[n] / sum h[n].
        double moment = 0, sum = 0;
        for (size_t i = 0; i < h.size(); ++i) {
            moment += double(i) * h[i];
            sum += h[i];
        }
        EXPECT_EQ(DSP_FID_sample_delay(filter), int(std::lround(moment / sum))) << text;
        DSP_FID_instance_destroy(instance);
        DSP_FID_destroy(filter);
    }
    DSP_FID* high = create(1000, "HP1/10");
    EXPECT_EQ(DSP_FID_sample_delay(high), 0);
    DSP_FID_destroy(high);
}

TEST(FilterSpec, FlushClearsTheState)
{
    DSP_FID* filter = create(1000, "LP2/50");
    DSP_FID_INSTANCE* instance = DSP_FID_instance_create(filter);
    const double first = DSP_FID_instance_process(instance, 1.0);
    for (int i = 0; i < 10; ++i)
        DSP_FID_instance_process(instance, 5.0);
    DSP_FID_instance_flush(instance);
    EXPECT_DOUBLE_EQ(DSP_FID_instance_process(instance, 1.0), first);
    DSP_FID_instance_destroy(instance);
    DSP_FID_destroy(filter);
}

// Two channels in blocks of uneven sizes, out of place and in place, read as each channel through
// its own instance one sample at a time: the orders that make one pass of sections, several, and
// a first-order section at the end.
TEST(FilterSpec, PairsInBlocksReadAsEachChannelSampleBySample)
{
    for (const char* text : {"LP1/80", "HP2/10", "LP3/80", "LP8/80", "HP9/30", "LP10/120"}) {
        DSP_FID* filter = create(1000, text);
        ASSERT_NE(filter, nullptr) << text;
        DSP_FID_INSTANCE* single[2] = {DSP_FID_instance_create(filter), DSP_FID_instance_create(filter)};
        DSP_FID_INSTANCE* pair[2] = {DSP_FID_instance_create(filter), DSP_FID_instance_create(filter)};
        const int n = 1000;
        std::vector<double> in(2 * n), out(2 * n);
        for (int i = 0; i < n; ++i) {
            in[2 * i] = std::sin(0.37 * i) + (i % 7 == 0 ? 1.0 : 0.0);
            in[2 * i + 1] = std::cos(0.05 * i) - 0.5;
        }
        std::vector<double> copy = in;
        int done = 0;
        for (int size : {1, 2, 3, 250, 0, 744}) {
            DSP_FID_instance_process_pairs(pair[0], pair[1], &in[2 * done], &out[2 * done], size);
            DSP_FID_instance_process_pairs(pair[0], pair[1], &copy[2 * done], &copy[2 * done], 0);
            done += size;
        }
        ASSERT_EQ(done, n);
        DSP_FID_INSTANCE* in_place[2] = {DSP_FID_instance_create(filter), DSP_FID_instance_create(filter)};
        DSP_FID_instance_process_pairs(in_place[0], in_place[1], copy.data(), copy.data(), n);
        double largest_error = 0;
        for (int i = 0; i < n; ++i) {
            for (int c = 0; c < 2; ++c) {
                const double expected = DSP_FID_instance_process(single[c], in[2 * i + c]);
                largest_error = std::max({largest_error, std::abs(out[2 * i + c] - expected),
                                          std::abs(copy[2 * i + c] - expected)});
            }
        }
        EXPECT_LT(largest_error, 1e-12) << text;
        for (DSP_FID_INSTANCE* instance : {single[0], single[1], pair[0], pair[1], in_place[0], in_place[1]})
            DSP_FID_instance_destroy(instance);
        DSP_FID_destroy(filter);
    }
}

TEST(FilterSpec, BadTextsSayWhatIsWrong)
{
    struct {
        const char* text;
        const char* says;
    } cases[] = {
        {"", "Filter type must be LP or HP"},        {"BP2/10", "Filter type must be LP or HP"},
        {"LP/100", "Filter order must be 1 to 10"},  {"LP11/100", "Filter order must be 1 to 10"},
        {"LP0/100", "Filter order must be 1 to 10"}, {"LP4 100", "Missing '/' before the corner frequency"},
        {"LP4/", "Corner frequency must be a number"}, {"LP4/abc", "Corner frequency must be a number"},
        {"LP4/100 x", "Unexpected text after the corner frequency"},
        {"LP4/500", "Corner frequency must lie between 0 Hz and the Nyquist frequency (500 Hz)"},
        {"HP2/-5", "Corner frequency must lie between"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(create(1000, c.text, &error), nullptr) << c.text;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.text << ": " << error;
        EXPECT_NE(error.find(std::string("'") + c.text + "'"), std::string::npos) << error;
    }
}

TEST(FilterSpec, TextPointerMovesPastTheFilter)
{
    char text[] = "LP2/100.000000";
    char* p = text;
    const char* error = nullptr;
    DSP_FID* filter = DSP_FID_create(1000, &p, &error);
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(p, text + sizeof text - 1);
    DSP_FID_destroy(filter);
}
