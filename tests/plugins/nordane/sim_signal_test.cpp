// The simulated 6640A's sample stream as a measurement sees it: the true clock by option code,
// error and EFC, the level through the front end and the attenuators, the routing of the sources
// to the ADCs, and the DDS mask.
#include "nordane_sim_support.h"

#include "nordane/device/io_context.h"
#include "nordane/host/nordane_settings.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>

namespace {

struct STREAM {
    STREAM(const std::string& unit_text, const std::string& scenario) : unit(unit_text, scenario), settings(store)
    {
        std::snprintf(settings.device_id.value, OPTION_TEXT_SIZE, "%s", unit_text.substr(0, unit_text.find('+')).c_str());
        const size_t plus = unit_text.find('+');
        if (plus != std::string::npos)
            std::snprintf(settings.options.value, OPTION_TEXT_SIZE, "%s", unit_text.substr(plus + 1).c_str());
        io = std::make_unique<NORDANE_IO_CONTEXT>(settings);
    }
    // The I/Q samples of one ADC over `blocks` transfers, after the stream started.
    std::vector<std::complex<double>> samples(int adc, int blocks) { return every_adc(blocks)[adc]; }
    // The same of all four ADCs at once.
    std::array<std::vector<std::complex<double>>, 4> every_adc(int blocks)
    {
        std::array<std::vector<std::complex<double>>, 4> out;
        EXPECT_TRUE(io->start_transfers());
        io->enable_stream(true);
        for (int b = 0; b < blocks; ++b) {
            EXPECT_TRUE(io->wait_transfer(2000, b == 0));
            const uint8_t* data = io->current_buffer();
            for (int p = 0; p < 1024; ++p) {
                for (int adc = 0; adc < 4; ++adc) {
                    int32_t iq[2];
                    std::memcpy(iq, data + p * 64 + 24 + 8 * adc, 8);
                    out[static_cast<size_t>(adc)].emplace_back(iq[0], iq[1]);
                }
            }
            io->queue_transfer();
        }
        io->stop_device();
        io->stop_transfers();
        return out;
    }
    HOST_RECORDER host;
    PLUGGED_UNIT unit;
    KVDLGSTORE store;
    NORDANE_SETTINGS settings;
    std::unique_ptr<NORDANE_IO_CONTEXT> io;
};

// Hz of the baseband rotation, from the mean phase step between samples.
double rotation_hz(const std::vector<std::complex<double>>& s, double sample_rate)
{
    std::complex<double> sum = 0;
    for (size_t i = 1; i < s.size(); ++i)
        sum += s[i] * std::conj(s[i - 1]);
    return std::arg(sum) * sample_rate / (2 * std::numbers::pi);
}

// A source's level is in dBm as the unit reports it, which is this much above the power its ADCs see.
constexpr double REPORTED_ABOVE_ADC_DB = 7.1;

double level_dbfs(const std::vector<std::complex<double>>& s)
{
    double power = 0;
    for (const auto& v : s)
        power += std::norm(v);
    return 10 * std::log10(power / static_cast<double>(s.size())) - 20 * std::log10(2147483648.0);
}

TEST(NordaneSimSignal, TheTrueClockShowsAsARotation)
{
    struct CASE {
        const char* unit;
        double nominal;
        double error_hz;
        int efc;
    };
    for (const CASE& c : {CASE{"60101.000800", 78.05e6, 50, 127}, CASE{"60101.000801+JL1", 78050040, -20, 127},
                          CASE{"60101.000802+W76", 76.05e6, 0, 137}, CASE{"60101.000803", 78.05e6, 0, 117}}) {
        STREAM s(c.unit, "clock_error_hz " + std::to_string(c.error_hz) + "\nsource 0 10e6 -10\n");
        ASSERT_TRUE(s.io->connected);
        s.io->set_efc_dac(static_cast<uint8_t>(c.efc));
        s.io->set_dds(c.nominal, c.nominal, 10e6, 10e6, 0, nullptr, nullptr);
        // 2 Hz per EFC step, falling for W76.
        const double steps = c.efc - 127;
        const double clock = c.nominal + c.error_hz + (std::strstr(c.unit, "W76") ? -2 : 2) * steps;
        const double lo = clock * std::floor(10e6 / c.nominal * 4294967296.0 + 0.5) / 4294967296.0;
        const double fs = clock / 330;
        EXPECT_NEAR(rotation_hz(s.samples(0, 4), fs), 10e6 - lo, 0.01) << c.unit;
    }
}

TEST(NordaneSimSignal, LevelsThroughTheFrontEndAndAttenuators)
{
    STREAM s("60101.000810", "source 0 5e6 -10\nsource 1 10e6 -20\ndroop off\n");
    ASSERT_TRUE(s.io->connected);
    s.io->set_dds(78.05e6, 78.05e6, 5e6 + 1000, 10e6 + 1000, 0x0A, nullptr, nullptr);   // ADC 1 and 3 on DDS B
    s.io->set_attenuator_0(3);
    s.io->set_attenuator_ref(0);
    const double loss_5 = 15.38, loss_10 = 15.05;   // the level table at 5 and 10 MHz
    EXPECT_NEAR(level_dbfs(s.samples(0, 2)), -10 - REPORTED_ABOVE_ADC_DB - loss_5 - 3, 0.01);
    STREAM r("60101.000811", "source 1 10e6 -20\ndroop off\n");
    r.io->set_dds(78.05e6, 78.05e6, 5e6, 10e6 + 1000, 0x0A, nullptr, nullptr);
    r.io->set_attenuator_ref(0);
    EXPECT_NEAR(level_dbfs(r.samples(3, 2)), -20 - REPORTED_ABOVE_ADC_DB - loss_10, 0.01);
}

TEST(NordaneSimSignal, TheUnitOffsetAndTheSplitter)
{
    STREAM s("55908.304876", "source 0 5e6 -10\nsource 2 5e6 -10\nsplit off\ndroop off\n");
    ASSERT_TRUE(s.io->connected);
    s.io->set_dds(78.05e6, 78.05e6, 5e6 + 1000, 5e6, 0, nullptr, nullptr);
    s.io->set_attenuator_1(0);
    // The unit reads 5.3 dB high, and an unsplit path 3 dB higher than the split one.
    EXPECT_NEAR(level_dbfs(s.samples(2, 2)), -10 - REPORTED_ABOVE_ADC_DB - 15.38 + 5.3 + 3.0103, 0.01);
}

TEST(NordaneSimSignal, TheDecimatorDroops)
{
    STREAM s("60101.000812", "source 0 10e6 -10\n");
    s.io->set_attenuator_0(0);
    const double offset = 100e3;
    s.io->set_dds(78.05e6, 78.05e6, 10e6 - offset, 10e6, 0, nullptr, nullptr);
    const double x = std::numbers::pi * offset / 78.05e6;
    const double droop_db = 5 * 20 * std::log10(std::fabs(std::sin(330 * x) / (330 * std::sin(x))));
    EXPECT_NEAR(level_dbfs(s.samples(0, 2)), -10 - REPORTED_ABOVE_ADC_DB - 15.05 + droop_db, 0.05);
}

}  // namespace

namespace {

// Phase variance of white PM at L dBc/Hz over the sample rate: 10^(L/10) x fs (the decimator's
// droop off, so the samples are independent).
TEST(NordaneSimSignal, WhitePhaseNoiseAndAFrequencyStep)
{
    STREAM s("60101.000813", "source 1 10e6 -10\nwhite_pm 1 -110\nstep 0.05 1 10.0001e6 -10\nseed 7\ndroop off\nadc_noise off\n");
    s.io->set_dds(78.05e6, 78.05e6, 10e6, 10e6, 0, nullptr, nullptr);
    const double fs = 78.05e6 / 330;
    const std::vector<std::complex<double>> v = s.samples(1, 20);
    const double lo = 78.05e6 * std::floor(10e6 / 78.05e6 * 4294967296.0 + 0.5) / 4294967296.0;
    // Before the step: the phase wanders around the rotation at 10 MHz - LO.
    const size_t before = static_cast<size_t>(0.05 * fs) - 10;
    double sum = 0, sum2 = 0;
    for (size_t i = 1; i < before; ++i) {
        const double step = std::arg(v[i] * std::conj(v[i - 1])) - 2 * std::numbers::pi * (10e6 - lo) / fs;
        sum += step;
        sum2 += step * step;
    }
    const double n = static_cast<double>(before - 1);
    const double step_variance = sum2 / n - (sum / n) * (sum / n);
    // A difference of two independent samples: twice the variance of one.
    EXPECT_NEAR(step_variance / (2 * std::pow(10, -11.0) * fs), 1.0, 0.05);
    const std::vector<std::complex<double>> after(v.begin() + static_cast<std::ptrdiff_t>(before + 20), v.end());
    EXPECT_NEAR(rotation_hz(after, fs), 10.0001e6 - lo, 1);
}

}  // namespace

namespace {

// Each ADC adds noise of its own: with the decimator's droop off, I and Q each carry
// 10^(dBFS/10) / R of the full scale squared, so the phase of a clean carrier of amplitude A
// steps by twice that over A^2 in variance; ADC 0 and 2, split from one source, share none of it.
// "adc_noise off" leaves the carrier clean.
TEST(NordaneSimSignal, EachAdcAddsItsOwnNoise)
{
    const double fs = 78.05e6 / 330;
    const double lo = 78.05e6 * std::floor(10e6 / 78.05e6 * 4294967296.0 + 0.5) / 4294967296.0;
    const double turn = 2 * std::numbers::pi * (10e6 - lo) / fs;
    // The phase steps of a sequence less the carrier's rotation.
    auto steps = [&](const std::vector<std::complex<double>>& v) {
        std::vector<double> out;
        for (size_t i = 1; i < v.size(); ++i)
            out.push_back(std::remainder(std::arg(v[i] * std::conj(v[i - 1])) - turn, 2 * std::numbers::pi));
        return out;
    };
    for (const char* noise : {"", "adc_noise off\n"}) {
        SCOPED_TRACE(noise);
        STREAM s(*noise ? "60101.000816" : "60101.000815", std::string("source 0 10e6 -10\ndroop off\n") + noise);
        s.io->set_dds(78.05e6, 78.05e6, 10e6, 10e6, 0, nullptr, nullptr);
        s.io->set_attenuator_0(0);
        const auto adc = s.every_adc(16);
        // ADC 2 sits behind an attenuator of its own.
        const double a0 = std::pow(10.0, level_dbfs(adc[0]) / 10), a2 = std::pow(10.0, level_dbfs(adc[2]) / 10);
        const std::vector<double> d0 = steps(adc[0]), d2 = steps(adc[2]);
        double v0 = 0, v2 = 0, c02 = 0;
        for (size_t i = 0; i < d0.size(); ++i) {
            v0 += d0[i] * d0[i];
            v2 += d2[i] * d2[i];
            c02 += d0[i] * d2[i];
        }
        const double n = static_cast<double>(d0.size());
        // 14-bit converters, thermal noise 73.4 dB below a full-scale sine, quantisation beside it.
        const double converter = std::pow(10.0, -7.34) + 1 / (1.5 * std::pow(4.0, 14));
        const double expected = 2 * converter / 330;
        if (*noise) {
            EXPECT_LT(v0 / n, 1e-6 * expected / a0) << "the output's rounding alone";
            continue;
        }
        EXPECT_NEAR(v0 / n / (expected / a0), 1, 0.03);
        EXPECT_NEAR(v2 / n / (expected / a2), 1, 0.03);
        EXPECT_NEAR(c02 / std::sqrt(v0 * v2), 0, 0.05);
    }
}

// The decimator shapes the modulation around the tuned carrier as it shapes a carrier at that
// offset: a PM tone at 0.3 of the sample rate comes out with its index times the droop there.
TEST(NordaneSimSignal, TheDecimatorDroopsTheModulationToo)
{
    const double fs = 78.05e6 / 330, tone = 0.3 * fs, beta = 1e-3;
    char scenario[128];
    std::snprintf(scenario, sizeof scenario, "source 1 10e6 -10\npm_tone 1 %.6f %g\n", tone, beta);
    STREAM s("60101.000814", scenario);
    s.io->set_dds(78.05e6, 78.05e6, 10e6, 10e6, 0, nullptr, nullptr);
    const std::vector<std::complex<double>> v = s.samples(1, 20);
    const double lo = 78.05e6 * std::floor(10e6 / 78.05e6 * 4294967296.0 + 0.5) / 4294967296.0;
    double re = 0, im = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        const double psi = std::arg(v[i] * std::polar(1.0, -2 * std::numbers::pi * (10e6 - lo) * static_cast<double>(i) / fs) *
                                    std::conj(v[0]));
        re += psi * std::cos(2 * std::numbers::pi * tone * static_cast<double>(i) / fs);
        im += psi * std::sin(2 * std::numbers::pi * tone * static_cast<double>(i) / fs);
    }
    const double index = 2 * std::hypot(re, im) / static_cast<double>(v.size());
    const double x = std::numbers::pi * tone / 78.05e6;
    const double droop = std::pow(std::fabs(std::sin(330 * x) / (330 * std::sin(x))), 5);
    EXPECT_NEAR(20 * std::log10(index / (beta * droop)), 0.0, 0.2);
}

}  // namespace
