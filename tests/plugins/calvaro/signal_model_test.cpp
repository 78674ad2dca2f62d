// The simulated instrument's signal model against closed forms: the decimators' droop and
// folding, PM and AM sidebands, white PM, split and independent jacks, steps, the clock offset
// and raw captures.
#include "instrument_sim.h"
#include "sim/calvaro/iq_synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>
#include <numeric>
#include <vector>

namespace {

using usbsim::IQ_SYNTH;
using usbsim::SIGNAL_SETTINGS;

constexpr double CLOCK_HZ = 114.489725e6;
constexpr double PI = std::numbers::pi;
constexpr double FULL_SCALE = 2147483647.0;
constexpr uint32_t WORD_10MHZ = 0x165C2E8A;   // 10 MHz at 114.489725 MHz

// The frequency the DDS word really mixes with.
double dds_hz(uint32_t word, double clock_hz = CLOCK_HZ)
{
    return word * clock_hz / 4294967296.0;
}

SIGNAL_SETTINGS with_adc_noise(SIGNAL_SETTINGS settings, bool on)
{
    if (!on)
        settings.adc_noise_dbfs = usbsim::NO_ADC_NOISE;
    return settings;
}

// The decimator's droop: five stages of a moving average of R at the ADC clock.
double droop(double hz, int ratio, double clock_hz = CLOCK_HZ)
{
    if (hz == 0)
        return 1;
    return std::pow(std::fabs(std::sin(PI * hz * ratio / clock_hz) / (ratio * std::sin(PI * hz / clock_hz))), 5);
}

// The model's inputs; the closed forms hold for the inputs alone, so the ADCs add no noise of
// their own unless asked to.
struct RUN {
    std::unique_ptr<IQ_SYNTH> synth;
    explicit RUN(SIGNAL_SETTINGS settings, bool adc_noise = false)
        : synth(std::make_unique<IQ_SYNTH>(with_adc_noise(std::move(settings), adc_noise)))
    {
        synth->set_clock(CLOCK_HZ);
        synth->front_end.dds.fill(WORD_10MHZ);
    }
    // `count` samples of one ADC of a stream.
    std::vector<std::complex<double>> samples(int adc, int count, bool wideband = false)
    {
        std::vector<std::complex<double>> out;
        std::vector<uint8_t> payload(32 * 15);
        while (static_cast<int>(out.size()) < count) {
            synth->fill(payload.data(), 15, wideband);
            for (int s = 0; s < 15 && static_cast<int>(out.size()) < count; ++s) {
                int32_t v[2];
                std::memcpy(v, payload.data() + 32 * s + 8 * adc, sizeof v);
                out.emplace_back(v[0] / FULL_SCALE, v[1] / FULL_SCALE);
            }
        }
        return out;
    }
};

double mean_magnitude(const std::vector<std::complex<double>>& x)
{
    double sum = 0;
    for (const auto& v : x)
        sum += std::abs(v);
    return sum / static_cast<double>(x.size());
}

// The line of a sequence at a frequency (cycles per sample), as an amplitude.
std::complex<double> line(const std::vector<std::complex<double>>& x, double cycles)
{
    std::complex<double> sum = 0;
    for (size_t i = 0; i < x.size(); ++i)
        sum += x[i] * std::polar(1.0, -2 * PI * cycles * static_cast<double>(i));
    return sum / static_cast<double>(x.size());
}

double wrap_cycles(double c)
{
    return c - std::round(c);
}

TEST(SignalModel, CarrierOffsetsDroopAndFoldAsTheDecimatorsDo)
{
    struct CASE {
        double offset_hz;
        bool wideband;
    };
    // Narrowband Nyquist 124.4 kHz, wideband 1.244 MHz: 150 kHz and 1.5 MHz fold.
    const CASE cases[] = {{0, false},       {1e3, false},  {50e3, false},  {-100e3, false},
                          {150e3, false},   {300e3, false}, {200e3, true}, {1e6, true},
                          {1.5e6, true}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.offset_hz);
        SIGNAL_SETTINGS settings;
        settings.sources[0].hz = dds_hz(WORD_10MHZ) + c.offset_hz;
        settings.sources[0].dbfs = -6;
        RUN run(settings);
        const int ratio = c.wideband ? IQ_SYNTH::WB_DECIMATION : IQ_SYNTH::NB_DECIMATION;
        const auto x = run.samples(0, 2000, c.wideband);
        EXPECT_NEAR(mean_magnitude(x) / std::pow(10.0, -6 / 20.0), droop(c.offset_hz, ratio), 2e-6);
        const double folded = wrap_cycles(c.offset_hz * ratio / CLOCK_HZ);
        // Quantisation to 32 bits leaves a phase error of about one count over the amplitude.
        const double counts = FULL_SCALE * std::pow(10.0, -6 / 20.0) * droop(c.offset_hz, ratio);
        EXPECT_NEAR(mean_step(x), 2 * PI * folded, 1e-9 + 1 / counts);
    }
}

TEST(SignalModel, PmAndAmSidebandsCarryTheDroopAtTheirOffsets)
{
    constexpr int N = 4096;
    const double nb_rate = CLOCK_HZ / IQ_SYNTH::NB_DECIMATION;
    struct CASE {
        double bins;       // tone frequency in bins of N samples
        bool wideband;
        bool am;
    };
    // 150 kHz-like tones past the narrowband Nyquist fold into the band.
    const CASE cases[] = {{41, false, false}, {820, false, false}, {2470, false, false},
                          {1640, true, false}, {300, false, true}, {1700, true, true}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.bins);
        const double rate = c.wideband ? nb_rate * 10 : nb_rate;
        const int ratio = c.wideband ? IQ_SYNTH::WB_DECIMATION : IQ_SYNTH::NB_DECIMATION;
        const double tone_hz = c.bins * rate / N;
        SIGNAL_SETTINGS settings;
        settings.sources[0].hz = dds_hz(WORD_10MHZ);
        if (c.am) {
            settings.sources[0].am_hz = tone_hz;
            settings.sources[0].am_depth = 0.01;
        } else {
            settings.sources[0].pm_hz = tone_hz;
            settings.sources[0].pm_rad = 1e-3;
        }
        RUN run(settings);
        const auto x = run.samples(0, N, c.wideband);
        const double carrier = std::abs(line(x, 0));
        const double expected = c.am ? 0.01 / 2 : std::cyl_bessel_j(1, 1e-3) / std::cyl_bessel_j(0, 1e-3);
        for (double sign : {1.0, -1.0}) {
            const double upper = std::abs(line(x, sign * c.bins / N));
            EXPECT_NEAR(upper / carrier / expected, droop(tone_hz, ratio), 1e-5);
        }
    }
}

TEST(SignalModel, WhitePmHasTheVarianceOfItsLevelPerSample)
{
    // Decimators flat: sigma^2 = 10^(L/10) f_s exactly, in each stream.
    for (bool wideband : {false, true}) {
        SIGNAL_SETTINGS settings;
        settings.droop = false;
        settings.sources[0].hz = dds_hz(WORD_10MHZ);
        settings.sources[0].wpm_dbc = -110;
        RUN run(settings);
        const auto x = run.samples(0, 100000, wideband);
        double sum2 = 0;
        for (const auto& v : x)
            sum2 += std::pow(std::arg(v), 2);
        const double rate = CLOCK_HZ / (wideband ? IQ_SYNTH::WB_DECIMATION : IQ_SYNTH::NB_DECIMATION);
        EXPECT_NEAR(sum2 / static_cast<double>(x.size()) / (1e-11 * rate), 1.0, 0.015);
    }
}

TEST(SignalModel, WhitePmLeavesTheDecimatorsWithTheirAliasedDroop)
{
    // Noise white over the ADC's band: L x sum over k of |H(f + k f_s)|^2 at the output; L at
    // low offsets, so the compensated spectrum is flat.
    constexpr int SEGMENT = 256, SEGMENTS = 600;
    for (bool wideband : {false, true}) {
        SCOPED_TRACE(wideband);
        const int ratio = wideband ? IQ_SYNTH::WB_DECIMATION : IQ_SYNTH::NB_DECIMATION;
        const double rate = CLOCK_HZ / ratio;
        SIGNAL_SETTINGS settings;
        settings.sources[0].hz = dds_hz(WORD_10MHZ);
        settings.sources[0].wpm_dbc = -120;
        RUN run(settings);
        const auto x = run.samples(0, SEGMENT * SEGMENTS, wideband);
        for (int centre : {8, 51, 102}) {
            // Three neighbouring bins, each against its own closed form.
            double density = 0, aliased = 0;
            for (int bin = centre - 1; bin <= centre + 1; ++bin) {
                for (int s = 0; s < SEGMENTS; ++s) {
                    std::complex<double> sum = 0;
                    for (int i = 0; i < SEGMENT; ++i)
                        sum += std::arg(x[static_cast<size_t>(s * SEGMENT + i)]) * std::polar(1.0, -2 * PI * bin * i / SEGMENT);
                    density += std::norm(sum) / SEGMENT / rate / SEGMENTS;   // two-sided, rad^2/Hz
                }
                for (int k = -ratio / 2; k < ratio / 2; ++k)
                    aliased += std::pow(droop((bin / static_cast<double>(SEGMENT) + k) * rate, ratio), 2);
            }
            EXPECT_NEAR(10 * std::log10(density / (1e-12 * aliased)), 0, 0.3) << centre;
        }
    }
}

TEST(SignalModel, SplitJacksShareOneNoiseAndOtherJacksAreIndependent)
{
    SIGNAL_SETTINGS settings;
    for (auto& s : settings.sources) {
        s.hz = dds_hz(WORD_10MHZ);
        s.wpm_dbc = -100;
    }
    settings.jack_source = {0, 1, 2, 2};
    RUN run(settings);
    std::vector<uint8_t> payload(32 * 15);
    double same = 0, cross = 0, norm0 = 0, norm1 = 0;
    for (int p = 0; p < 4000; ++p) {
        run.synth->fill(payload.data(), 15, false);
        for (int s = 0; s < 15; ++s) {
            int32_t v[8];
            std::memcpy(v, payload.data() + 32 * s, sizeof v);
            const double a0 = std::atan2(v[1], v[0]), a1 = std::atan2(v[3], v[2]);
            const double a2 = std::atan2(v[5], v[4]), a3 = std::atan2(v[7], v[6]);
            same = std::max(same, std::fabs(a2 - a3));
            cross += a0 * a1;
            norm0 += a0 * a0;
            norm1 += a1 * a1;
        }
    }
    EXPECT_EQ(same, 0);
    EXPECT_LT(std::fabs(cross / std::sqrt(norm0 * norm1)), 0.02);
}

// Each ADC adds white noise of its own at the converter's level: with the decimators flat, I and
// Q each carry 10^(dBFS/10) / R of the full scale squared, so a carrier of amplitude A has phase
// and relative amplitude noise of that over A^2 per sample, independent between two ADCs that
// see one source. White AM of the source adds 10^(L/10) f_s to the amplitude's share.
TEST(SignalModel, EachAdcAddsItsOwnNoiseAndWhiteAmAddsToTheAmplitude)
{
    struct CASE {
        bool wideband;
        double wam_dbc;
    };
    for (const CASE& c : {CASE{false, usbsim::NO_NOISE}, CASE{true, usbsim::NO_NOISE}, CASE{false, -105}}) {
        SCOPED_TRACE(testing::Message() << "wideband " << c.wideband << ", white AM " << c.wam_dbc);
        const int ratio = c.wideband ? IQ_SYNTH::WB_DECIMATION : IQ_SYNTH::NB_DECIMATION;
        SIGNAL_SETTINGS settings;
        settings.droop = false;
        settings.sources[0].hz = dds_hz(WORD_10MHZ);
        settings.sources[0].dbfs = -3;
        settings.sources[0].wam_dbc = c.wam_dbc;
        settings.jack_source = {0, 1, 0, 1};
        RUN run(settings, true);
        const double a2 = std::pow(10.0, -3 / 10.0);
        const double own = std::pow(10.0, usbsim::CALVARO_ADC_NOISE_DBFS / 10) / ratio / a2;
        const double am = c.wam_dbc <= usbsim::NO_NOISE ? 0 : std::pow(10.0, c.wam_dbc / 10) * CLOCK_HZ / ratio;
        std::vector<uint8_t> payload(32 * 15);
        std::vector<double> phase[2], amplitude[2];
        for (int p = 0; p < 8000; ++p) {
            run.synth->fill(payload.data(), 15, c.wideband);
            for (int s = 0; s < 15; ++s) {
                int32_t v[8];
                std::memcpy(v, payload.data() + 32 * s, sizeof v);
                for (int k : {0, 1}) {
                    const std::complex<double> x(v[4 * k] / FULL_SCALE, v[4 * k + 1] / FULL_SCALE);
                    phase[k].push_back(std::arg(x));
                    amplitude[k].push_back(std::abs(x));
                }
            }
        }
        auto mean = [](const std::vector<double>& x) { return std::accumulate(x.begin(), x.end(), 0.0) / x.size(); };
        auto covariance = [&](const std::vector<double>& x, const std::vector<double>& y) {
            const double mx = mean(x), my = mean(y);
            double sum = 0;
            for (size_t i = 0; i < x.size(); ++i)
                sum += (x[i] - mx) * (y[i] - my);
            return sum / x.size();
        };
        for (int k : {0, 1}) {
            EXPECT_NEAR(covariance(phase[k], phase[k]) / own, 1, 0.03) << "ADC " << 2 * k;
            EXPECT_NEAR(covariance(amplitude[k], amplitude[k]) / a2 / (own + am), 1, 0.03) << "ADC " << 2 * k;
        }
        // ADC 0 and 2 share the source (and its AM) but not their own noise.
        EXPECT_NEAR(covariance(phase[0], phase[1]) / own, 0, 0.03);
        EXPECT_NEAR(covariance(amplitude[0], amplitude[1]) / a2 / (own + am), am / (own + am), 0.03);
    }
}

TEST(SignalModel, StepsFallAtTheirSamples)
{
    const double rate = CLOCK_HZ / IQ_SYNTH::NB_DECIMATION;
    SIGNAL_SETTINGS settings;
    settings.sources[0].hz = dds_hz(WORD_10MHZ);
    settings.sources[0].dbfs = -6;
    settings.steps.push_back({0.01, 0, dds_hz(WORD_10MHZ) + 1000, -10});
    RUN run(settings);
    const auto x = run.samples(0, 5000);
    // Sample m lies at 460 m ADC clocks; the step at the first one at or after ceil(0.01 x clock).
    const double step_tick = std::ceil(0.01 * CLOCK_HZ);
    const size_t first = static_cast<size_t>(std::ceil(step_tick / IQ_SYNTH::NB_DECIMATION)) - 1;   // x[0] is sample 1
    EXPECT_NEAR(std::abs(x[first - 1]), std::pow(10.0, -6 / 20.0), 1e-8);
    EXPECT_NEAR(std::abs(x[first]), std::pow(10.0, -10 / 20.0) * droop(1000, 460), 1e-8);
    EXPECT_NEAR(std::arg(x[first - 1] * std::conj(x[first - 2])), 0, 1e-12);
    EXPECT_NEAR(std::arg(x[first + 2] * std::conj(x[first + 1])), 2 * PI * 1000 / rate, 1e-9);

    // A stream started later by the bus's clock starts at that time, past the step.
    RUN later(settings);
    later.synth->catch_up(1.5);
    EXPECT_NEAR(std::abs(later.samples(0, 1)[0]), std::pow(10.0, -10 / 20.0) * droop(1000, 460), 1e-8);
    EXPECT_NEAR(later.synth->seconds(), 1.5 + 15.0 * IQ_SYNTH::NB_DECIMATION / CLOCK_HZ, 1e-8);   // one packet read
}

TEST(SignalModel, ClockOffsetMovesEveryRateAndMixingFrequency)
{
    SIGNAL_SETTINGS settings;
    settings.clock_ppm = 3;
    settings.sources[0].hz = 10e6;
    RUN run(settings);
    const double clock = CLOCK_HZ * (1 + 3e-6);
    EXPECT_DOUBLE_EQ(run.synth->clock_hz(), clock);
    const auto x = run.samples(0, 2000);
    EXPECT_NEAR(mean_step(x), 2 * PI * (10e6 - dds_hz(WORD_10MHZ, clock)) * IQ_SYNTH::NB_DECIMATION / clock, 1e-9);
    EXPECT_NEAR(run.synth->nb_packet_seconds(), 15.0 * 460 / clock, 1e-15);
}

TEST(SignalModel, RawCapturesFoldTheInputsThroughBandsAndAttenuators)
{
    constexpr int N = 4096;
    SIGNAL_SETTINGS settings;
    settings.sources[0].hz = 150e6;   // zone 3 at 114.489725 MHz: 35.510275 MHz
    settings.sources[0].dbfs = -6;
    RUN run(settings);
    auto capture = [&] {
        std::vector<uint8_t> records(8 * N);
        run.synth->capture_raw(records.data(), N);
        std::vector<std::complex<double>> x;
        for (int i = 0; i < N; ++i) {
            int16_t v;
            std::memcpy(&v, records.data() + 8 * i, 2);
            x.emplace_back(v / 32768.0, 0);
        }
        return x;
    };
    const double folded = (150e6 - CLOCK_HZ) / CLOCK_HZ;
    // Band 0 (0-51 MHz) stops it by 60 dB; band 3 (149.4-205 MHz) passes it; 20 dB attenuation,
    // 10 dB more than the default its level is given at.
    const auto stopped = capture();
    run.synth->front_end.band[0] = 3;
    run.synth->front_end.attenuation_db[0] = 20;
    const auto passed = capture();
    EXPECT_NEAR(2 * std::abs(line(passed, folded)), std::pow(10.0, -16 / 20.0), 2e-3);
    EXPECT_NEAR(2 * std::abs(line(stopped, folded)), std::pow(10.0, -66 / 20.0), 2e-5);
    EXPECT_LT(2 * std::abs(line(passed, folded + 0.01)), 2e-3);
}

}  // namespace
