#include "sample_stream.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>

namespace usbsim {

namespace {

constexpr double LOSS_TABLE[65] = {
    15.55, 15.65, 15.65, 15.74, 15.69, 15.67, 15.62, 15.54, 15.5,  15.5,  15.38, 15.35, 15.27,
    15.2,  15.16, 15.12, 15.12, 15.06, 15.05, 15.05, 15.05, 15.09, 15.13, 15.18, 15.24, 15.3,
    15.38, 15.43, 15.48, 15.56, 15.61, 15.64, 15.68, 15.71, 15.73, 15.75, 15.75, 15.76, 15.79,
    15.76, 15.75, 15.75, 15.76, 15.78, 15.8,  15.84, 15.87, 15.89, 15.92, 15.92, 15.89, 15.84,
    15.8,  15.77, 15.73, 15.71, 15.97, 16.7,  17.95, 19.73, 21.81, 23.81, 25.61, 27.41, 29.21};

constexpr double FULL_SCALE = 2147483648.0;
// The instrument reports its inputs this much above the power its ADCs see.
constexpr double LEVEL_OFFSET_DB = 7.1;
constexpr int SOURCE_OF_ADC_SPLIT[4] = {0, 1, 0, 1};
constexpr int SOURCE_OF_ADC_UNSPLIT[4] = {0, 1, 2, 1};

void put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

double wrap(double cycles) { return cycles - std::floor(cycles); }

// The decimator's response at a baseband offset: a CIC of ratio R, delay 1, 5 stages.
double droop(double offset_hz, double clock_hz, int ratio)
{
    const double x = std::numbers::pi * offset_hz / clock_hz;
    if (std::fabs(std::sin(x)) < 1e-15)
        return 1;
    return std::pow(std::fabs(std::sin(x * ratio) / (ratio * std::sin(x))), 5);
}

int32_t clip(double v) { return static_cast<int32_t>(std::clamp(std::round(v), -FULL_SCALE, FULL_SCALE - 1)); }

// The decimator's response at its output rate: five cascaded moving averages of a ratio far
// above 1 sample their fifth-order B-spline, whose values at the output instants are these taps.
constexpr ADC_NOISE::SHAPE DROOP_TAPS = {1 / 384.0, 76 / 384.0, 230 / 384.0, 76 / 384.0, 1 / 384.0};
constexpr ADC_NOISE::SHAPE FLAT = {1, 0, 0, 0, 0};

}  // namespace

double front_end_loss_db(double f)
{
    const int i = static_cast<int>(f / 500e3);
    if (f > 31.9e6 || i > 63 || i < 0)
        return LOSS_TABLE[64];
    return LOSS_TABLE[i] + (f - i * 500e3) / 500e3 * (LOSS_TABLE[i + 1] - LOSS_TABLE[i]);
}

SAMPLE_STREAM::SAMPLE_STREAM(const NORDANE_SCENARIO& scenario) : scenario_(scenario), generator_(scenario.seed)
{
    for (uint64_t k = 0; k < adc_noise_.size(); ++k)
        adc_noise_[k] = ADC_NOISE((scenario.seed << 2 | k) + 0xADC0000000000000ULL);
    restart();
}

void SAMPLE_STREAM::restart()
{
    std::copy(std::begin(scenario_.sources), std::end(scenario_.sources), sources_);
    next_step_ = 0;
    time_s_ = 0;
    for (auto& history : modulation_history_)
        std::fill(std::begin(history), std::end(history), 1.0);
    apply_steps(0);
}

void SAMPLE_STREAM::apply_steps(double t)
{
    while (next_step_ < scenario_.steps.size() && scenario_.steps[next_step_].at_s <= t) {
        const NORDANE_STEP& s = scenario_.steps[next_step_++];
        sources_[s.channel].frequency = s.frequency;
        sources_[s.channel].level_dbm = s.level_dbm;
    }
}

std::complex<double> SAMPLE_STREAM::drooped(int adc, std::complex<double> m)
{
    std::complex<double>* history = modulation_history_[adc];
    std::copy_backward(history, history + 4, history + 5);
    history[0] = m;
    std::complex<double> out = 0;
    for (int i = 0; i < 5; ++i)
        out += DROOP_TAPS[i] * history[i];
    return out;
}

void SAMPLE_STREAM::sample(const NORDANE_FRONT_END& fe, int32_t iq[8], uint32_t counters[4])
{
    const double fs = sample_rate(fe);
    const double dt = 1 / fs;
    time_s_ += dt;
    apply_steps(time_s_);
    // Each source's carrier phase, and its modulation (tones and noise) as a complex factor.
    double carrier[3];
    std::complex<double> modulation[3];
    for (int ch = 0; ch < 3; ++ch) {
        NORDANE_SOURCE& s = sources_[ch];
        const double before = source_cycles_[ch];
        source_cycles_[ch] = wrap(before + s.frequency * dt);
        if (before + s.frequency * dt >= 1)
            crossings_[ch] += static_cast<uint32_t>(std::floor(before + s.frequency * dt));
        const double two_pi = 2 * std::numbers::pi;
        double p = 0;
        if (s.pm_tone_rad)
            p += s.pm_tone_rad * std::sin(two_pi * s.pm_tone_hz * time_s_);
        if (s.white_pm_dbc > -300)
            p += std::sqrt(std::pow(10, s.white_pm_dbc / 10) * fs) * gauss();
        double a = 1;
        if (s.am_tone_depth)
            a += s.am_tone_depth * std::sin(two_pi * s.am_tone_hz * time_s_);
        if (s.white_am_dbc > -300)
            a += std::sqrt(std::pow(10, s.white_am_dbc / 10) * fs) * gauss();
        carrier[ch] = two_pi * source_cycles_[ch];
        modulation[ch] = std::polar(a, p);
    }
    const int* source_of = scenario_.split ? SOURCE_OF_ADC_SPLIT : SOURCE_OF_ADC_UNSPLIT;
    const double own_noise_rms = FULL_SCALE * adc_noise_rms(scenario_.adc_noise_dbfs, scenario_.decimation);
    for (int k = 0; k < 4; ++k) {
        const int ch = source_of[k];
        const uint32_t word = fe.dds_word[(fe.mask >> k) & 1];
        const double lo_per_sample = static_cast<double>(word) / 4294967296.0 * scenario_.decimation;
        lo_cycles_[k] = wrap(lo_cycles_[k] + lo_per_sample);
        const double lo_hz = fe.clock_hz * word / 4294967296.0;
        const NORDANE_SOURCE& s = sources_[ch];
        const double unsplit_gain = !scenario_.split && (k == 0 || k == 2) ? 3.0103 : 0;
        const double dbfs = s.level_dbm - LEVEL_OFFSET_DB - front_end_loss_db(s.frequency) + fe.unit_offset_db -
                            fe.attenuation_db[k] + unsplit_gain;
        double amplitude = FULL_SCALE * std::pow(10, dbfs / 20);
        std::complex<double> m = modulation[ch];
        if (scenario_.adc_pm_dbc > -300)
            m *= std::polar(1.0, std::sqrt(std::pow(10, scenario_.adc_pm_dbc / 10) * fs) * gauss());
        if (scenario_.droop) {
            // The carrier at its offset; its modulation, near it, as the decimator shapes the
            // band around the tuned carrier.
            amplitude *= droop(s.frequency - lo_hz, fe.clock_hz, scenario_.decimation);
            m = drooped(k, m);
        }
        const std::complex<double> v =
            amplitude * m * std::polar(1.0, carrier[ch] - 2 * std::numbers::pi * lo_cycles_[k]);
        double i = v.real(), q = v.imag();
        adc_noise_[k].add(own_noise_rms, scenario_.droop ? DROOP_TAPS : FLAT, &i, &q);
        iq[2 * k] = clip(i);
        iq[2 * k + 1] = clip(q);
        counters[k] = crossings_[ch];
    }
}

void SAMPLE_STREAM::fill(uint8_t* out, uint32_t count, const NORDANE_FRONT_END& fe, uint8_t echo)
{
    for (uint32_t n = 0; n < count; ++n, ++packet_count_) {
        uint8_t* p = out + n * NORDANE_PACKET_SIZE;
        std::memset(p, 0, NORDANE_PACKET_SIZE);
        if (packet_count_ == scenario_.sequence_gap_at)
            ++sequence_;
        put32(p, sequence_++);
        p[4] = echo;
        const uint16_t status = packet_count_ == scenario_.bad_status_at ? 0x0004 : 0;
        p[6] = static_cast<uint8_t>(status);
        p[7] = static_cast<uint8_t>(status >> 8);
        int32_t iq[8];
        uint32_t counters[4];
        sample(fe, iq, counters);
        for (int k = 0; k < 4; ++k)
            put32(p + 8 + 4 * k, counters[k]);
        for (int i = 0; i < 8; ++i)
            put32(p + 24 + 4 * i, static_cast<uint32_t>(iq[i]));
        p[62] = scenario_.fpga_minor;
        p[63] = scenario_.fpga_major;
    }
}

}  // namespace usbsim
