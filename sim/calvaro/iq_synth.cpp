#include "iq_synth.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace usbsim {

namespace {

constexpr double TWO_PI = 2 * std::numbers::pi;
constexpr double IQ_FULL_SCALE = 2147483647.0;
constexpr double RAW_FULL_SCALE = 32768.0;
constexpr long double TWO_TO_64 = 18446744073709551616.0L;
constexpr double SMALLEST_SIDEBAND = 1e-13;   // PM sidebands below this (relative) are left out
constexpr int MOST_SIDEBANDS = 200;
constexpr long double LONGEST_WAIT_S = 1e9;   // steps further ahead never come

// A fraction of a cycle as a 64-bit fixed-point phase (wrapping modulo one cycle).
uint64_t fixed_cycles(long double cycles)
{
    const long double fraction = cycles - std::floor(cycles);
    return static_cast<uint64_t>(std::min(fraction * TWO_TO_64, TWO_TO_64 - 1));
}

uint64_t per_tick(double hz, double clock_hz)
{
    return fixed_cycles(static_cast<long double>(hz) / clock_hz);
}

// A fixed-point phase in radians, -pi..pi.
double radians(uint64_t phase)
{
    return static_cast<double>(static_cast<int64_t>(phase)) * (TWO_PI / 18446744073709551616.0);
}

// The DDS accumulator's phase after `tick` clocks of a 32-bit word, as a 64-bit phase.
uint64_t dds_phase(uint32_t word, uint64_t tick)
{
    return (static_cast<uint64_t>(word) << 32) * tick;
}

template <typename T>
T clipped(double v, double limit)
{
    return static_cast<T>(std::lround(std::clamp(v, -limit - 1, limit)));
}

// Each ADC's noise in each stream (0 raw, 1 narrowband, 2 wideband) from a seed of its own.
uint64_t adc_noise_seed(uint32_t seed, uint32_t stream, uint32_t adc)
{
    return (static_cast<uint64_t>(seed) << 8 | stream << 2 | adc) + 0xADC0000000000000ULL;
}

// The RMS of a white noise of L dBc/Hz per sample at a rate; 0 for none.
double white_rms(double level_dbc, double rate_hz)
{
    return level_dbc <= NO_NOISE ? 0 : std::sqrt(std::pow(10.0, level_dbc / 10) * rate_hz);
}

void put16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

IQ_SYNTH::IQ_SYNTH(SIGNAL_SETTINGS settings) : settings_(std::move(settings))
{
    std::stable_sort(settings_.steps.begin(), settings_.steps.end(),
                     [](const MODEL_STEP& a, const MODEL_STEP& b) { return a.at_s < b.at_s; });
    for (int& source : settings_.jack_source) {
        source = std::clamp(source, 0, 3);
        used_[static_cast<size_t>(source)] = true;
    }
    init_stream(narrowband_, NB_DECIMATION, 1);
    init_stream(wideband_, WB_DECIMATION, 2);
    for (uint32_t k = 0; k < 4; ++k) {
        std::seed_seq seed{settings_.seed, 0u, k};
        raw_noise_[k].generator.seed(seed);
        std::seed_seq am_seed{settings_.seed, 0u, k, 1u};
        raw_am_noise_[k].generator.seed(am_seed);
        raw_adc_noise_[k] = FAST_NOISE(adc_noise_seed(settings_.seed, 0, k));
    }
    anchor(0, POWER_ON_CLOCK_HZ * (1 + settings_.clock_ppm * 1e-6));
}

void IQ_SYNTH::init_stream(STREAM& stream, int ratio, uint32_t stream_id)
{
    stream.ratio = ratio;
    if (settings_.droop)
        stream.shape = cic_noise_shape(ratio);
    else
        stream.shape = {1, 0, 0, 0, 0};
    for (uint32_t k = 0; k < 4; ++k) {
        std::seed_seq seed{settings_.seed, stream_id, k};
        stream.noise[k].generator.seed(seed);
        std::seed_seq am_seed{settings_.seed, stream_id, k, 1u};
        stream.am_noise[k].generator.seed(am_seed);
        stream.adc_noise[k] = ADC_NOISE(adc_noise_seed(settings_.seed, stream_id, k));
    }
    stream.adc_noise_rms = IQ_FULL_SCALE * adc_noise_rms(settings_.adc_noise_dbfs, ratio);
}

void IQ_SYNTH::set_clock(double programmed_hz)
{
    anchor(now_tick(), programmed_hz * (1 + settings_.clock_ppm * 1e-6));
}

void IQ_SYNTH::anchor(uint64_t tick, double new_clock_hz)
{
    const long double t = time_of(tick);
    struct NOW {
        uint64_t phase;
        double hz, dbfs;
    } now[4];
    for (size_t k = 0; k < 4; ++k) {
        SOURCE_STATE& s = sources_[k];
        if (s.segments.empty()) {
            now[k] = {0, settings_.sources[k].hz, settings_.sources[k].dbfs};
            for (const MODEL_STEP& step : settings_.steps)
                if (step.source == static_cast<int>(k) && step.at_s <= t)
                    now[k] = {0, step.hz, step.dbfs};
        } else {
            const size_t i = segment_at(s, tick);
            now[k] = {carrier_phase(s, i, tick), s.segments[i].hz, s.segments[i].dbfs};
        }
        s.pm_phase += s.pm_per_tick * (tick - epoch_tick_);
        s.am_phase += s.am_per_tick * (tick - epoch_tick_);
    }
    clock_hz_ = new_clock_hz;
    epoch_tick_ = tick;
    epoch_s_ = t;
    ++clock_generation_;
    for (size_t k = 0; k < 4; ++k) {
        SOURCE_STATE& s = sources_[k];
        const MODEL_SOURCE& source = settings_.sources[k];
        s.pm_per_tick = per_tick(source.pm_hz, clock_hz_);
        s.am_per_tick = per_tick(source.am_hz, clock_hz_);
        s.segments.assign(1, SEGMENT{tick, now[k].phase, per_tick(now[k].hz, clock_hz_), now[k].hz, now[k].dbfs});
        for (const MODEL_STEP& step : settings_.steps) {
            if (step.source != static_cast<int>(k) || step.at_s <= t || step.at_s - t > LONGEST_WAIT_S)
                continue;
            const SEGMENT& before = s.segments.back();
            const uint64_t at = tick + static_cast<uint64_t>(std::ceil((step.at_s - t) * clock_hz_));
            s.segments.push_back(SEGMENT{at, before.phase + before.per_tick * (at - before.start),
                                         per_tick(step.hz, clock_hz_), step.hz, step.dbfs});
        }
    }
}

uint64_t IQ_SYNTH::now_tick() const
{
    return std::max({narrowband_.tick, wideband_.tick, raw_tick_});
}

long double IQ_SYNTH::time_of(uint64_t tick) const
{
    return epoch_s_ + static_cast<long double>(tick - epoch_tick_) / clock_hz_;
}

double IQ_SYNTH::seconds() const
{
    return static_cast<double>(time_of(now_tick()));
}

void IQ_SYNTH::catch_up(double bus_s)
{
    uint64_t tick = now_tick();
    if (bus_s > time_of(tick))
        tick = epoch_tick_ + static_cast<uint64_t>(std::ceil((bus_s - epoch_s_) * clock_hz_));
    narrowband_.tick = wideband_.tick = raw_tick_ = tick;
}

size_t IQ_SYNTH::segment_at(const SOURCE_STATE& s, uint64_t tick) const
{
    size_t i = s.segments.size() - 1;
    while (i > 0 && s.segments[i].start > tick)
        --i;
    return i;
}

uint64_t IQ_SYNTH::carrier_phase(const SOURCE_STATE& s, size_t segment, uint64_t tick) const
{
    const SEGMENT& g = s.segments[segment];
    return g.phase + g.per_tick * (tick - g.start);
}

double IQ_SYNTH::amplitude(int adc, const SEGMENT& segment) const
{
    const size_t k = static_cast<size_t>(adc);
    const int band = std::clamp(front_end.band[k], 0, 3);
    const bool passes = segment.hz >= front_end.band_low_hz[static_cast<size_t>(band)] &&
                        segment.hz <= front_end.band_high_hz[static_cast<size_t>(band)];
    const double at_adc_dbfs = segment.dbfs + DEFAULT_ATTENUATION_DB - front_end.attenuation_db[k];
    return std::pow(10.0, (at_adc_dbfs - (passes ? 0 : BAND_STOP_DB)) / 20);
}

void IQ_SYNTH::update_lines(STREAM& stream, int adc, size_t segment)
{
    const size_t k = static_cast<size_t>(adc);
    LINES& l = stream.lines[k];
    if (l.segment == segment && l.dds == front_end.dds[k] && l.clock_generation == clock_generation_ &&
        l.attenuation_db == front_end.attenuation_db[k] && l.band == front_end.band[k])
        return;
    const int source_index = settings_.jack_source[k];
    const MODEL_SOURCE& source = settings_.sources[static_cast<size_t>(source_index)];
    const SEGMENT& g = sources_[static_cast<size_t>(source_index)].segments[segment];
    l.segment = segment;
    l.dds = front_end.dds[k];
    l.clock_generation = clock_generation_;
    l.attenuation_db = front_end.attenuation_db[k];
    l.band = front_end.band[k];
    l.amplitude = IQ_FULL_SCALE * amplitude(adc, g);

    // The carrier's offset from the DDS frequency, -clock/2..clock/2.
    const double carrier_hz = radians(g.per_tick - dds_phase(l.dds, 1)) / TWO_PI * clock_hz_;
    auto gain = [&](double hz) { return settings_.droop ? cic_gain(hz, clock_hz_, stream.ratio) : 1.0; };
    int orders = 0;
    if (source.pm_rad != 0)
        while (orders < MOST_SIDEBANDS &&
               (orders < std::fabs(source.pm_rad) ||
                std::fabs(std::cyl_bessel_j(orders + 1, std::fabs(source.pm_rad))) > SMALLEST_SIDEBAND))
            ++orders;
    l.first = -orders;
    l.carrier.clear();
    l.upper.clear();
    l.lower.clear();
    const std::complex<double> half_depth(0, source.am_depth / 2);
    for (int n = -orders; n <= orders; ++n) {
        // J_n of a negative order is (-1)^n J_|n|; a negative deviation mirrors the orders.
        double j = source.pm_rad == 0 ? 1.0 : std::cyl_bessel_j(std::abs(n), std::fabs(source.pm_rad));
        if ((n < 0) != (source.pm_rad < 0) && (n % 2) != 0)
            j = -j;
        const double hz = carrier_hz + n * source.pm_hz;
        l.carrier.emplace_back(j * gain(hz));
        if (source.am_depth != 0) {
            l.upper.push_back(-half_depth * (j * gain(hz + source.am_hz)));
            l.lower.push_back(half_depth * (j * gain(hz - source.am_hz)));
        }
    }
}

double IQ_SYNTH::shaped_noise(const STREAM& stream, NOISE& noise, double rms)
{
    if (rms == 0)
        return 0;
    std::copy_backward(noise.history.begin(), noise.history.end() - 1, noise.history.end());
    noise.history[0] = noise.next();
    double sum = 0;
    for (size_t i = 0; i < CIC_STAGES; ++i)
        sum += stream.shape[i] * noise.history[i];
    return sum * rms;
}

IQ_SYNTH::TONES IQ_SYNTH::tones(const SOURCE_STATE& source, uint64_t tick) const
{
    TONES t;
    t.pm = std::polar(1.0, radians(source.pm_phase + source.pm_per_tick * (tick - epoch_tick_)));
    t.am = std::polar(1.0, radians(source.am_phase + source.am_per_tick * (tick - epoch_tick_)));
    return t;
}

std::complex<double> IQ_SYNTH::iq(STREAM& stream, int adc, uint64_t tick, double noise, double am_noise,
                                  const TONES& tones)
{
    const size_t k = static_cast<size_t>(adc);
    const SOURCE_STATE& source = sources_[static_cast<size_t>(settings_.jack_source[k])];
    const size_t segment = segment_at(source, tick);
    update_lines(stream, adc, segment);
    const LINES& l = stream.lines[k];
    const uint64_t baseband = carrier_phase(source, segment, tick) - dds_phase(front_end.dds[k], tick);
    const std::complex<double> v = std::polar(l.amplitude * (1 + am_noise), radians(baseband) + noise);
    if (l.carrier.size() == 1 && l.upper.empty())
        return v * l.carrier[0];
    std::complex<double> order = 1, sum = 0;
    for (int n = l.first; n < 0; ++n)
        order *= std::conj(tones.pm);
    for (size_t n = 0; n < l.carrier.size(); ++n) {
        std::complex<double> line = l.carrier[n];
        if (!l.upper.empty())
            line += l.upper[n] * tones.am + l.lower[n] * std::conj(tones.am);
        sum += line * order;
        order *= tones.pm;
    }
    return v * sum;
}

void IQ_SYNTH::fill(uint8_t* payload, int samples, bool wideband)
{
    STREAM& stream = wideband ? wideband_ : narrowband_;
    if (stream.clock_generation != clock_generation_) {
        for (size_t k = 0; k < 4; ++k) {
            stream.noise_rms[k] = white_rms(settings_.sources[k].wpm_dbc, clock_hz_ / stream.ratio);
            stream.am_noise_rms[k] = white_rms(settings_.sources[k].wam_dbc, clock_hz_ / stream.ratio);
        }
        stream.clock_generation = clock_generation_;
    }
    for (int s = 0; s < samples; ++s) {
        stream.tick += static_cast<uint64_t>(stream.ratio);
        const uint64_t tick = stream.tick;
        double noise[4] = {}, am_noise[4] = {};
        TONES tone[4] = {};
        for (size_t k = 0; k < 4; ++k) {
            if (!used_[k])
                continue;
            noise[k] = shaped_noise(stream, stream.noise[k], stream.noise_rms[k]);
            am_noise[k] = shaped_noise(stream, stream.am_noise[k], stream.am_noise_rms[k]);
            const MODEL_SOURCE& source = settings_.sources[k];
            if (source.pm_rad != 0 || source.am_depth != 0)
                tone[k] = tones(sources_[k], tick);
        }
        std::complex<double> clean[4];
        for (size_t k = 0; k < 4; ++k) {
            const size_t source = static_cast<size_t>(settings_.jack_source[k]);
            // A jack split from an earlier one with the same mixer and front end reads the same.
            size_t twin = 0;
            while (twin < k && !(settings_.jack_source[twin] == settings_.jack_source[k] &&
                                 front_end.dds[twin] == front_end.dds[k] &&
                                 front_end.attenuation_db[twin] == front_end.attenuation_db[k] &&
                                 front_end.band[twin] == front_end.band[k]))
                ++twin;
            clean[k] = twin < k ? clean[twin]
                                : iq(stream, static_cast<int>(k), tick, noise[source], am_noise[source], tone[source]);
        }
        // Each ADC then adds its own noise, twins too.
        int32_t values[8];
        for (size_t k = 0; k < 4; ++k) {
            double i = clean[k].real(), q = clean[k].imag();
            stream.adc_noise[k].add(stream.adc_noise_rms, stream.shape, &i, &q);
            values[2 * k] = clipped<int32_t>(i, IQ_FULL_SCALE);
            values[2 * k + 1] = clipped<int32_t>(q, IQ_FULL_SCALE);
        }
        std::memcpy(payload + 32 * s, values, sizeof values);
    }
}

void IQ_SYNTH::capture_raw(uint8_t* records, uint32_t samples)
{
    const uint64_t start = now_tick();
    double noise_rms[4], am_noise_rms[4];
    for (size_t k = 0; k < 4; ++k) {
        noise_rms[k] = white_rms(settings_.sources[k].wpm_dbc, clock_hz_);
        am_noise_rms[k] = white_rms(settings_.sources[k].wam_dbc, clock_hz_);
    }
    // A real sample carries half the noise power of a complex one's I and Q together.
    const double adc_rms = adc_noise_rms(settings_.adc_noise_dbfs, 2);
    for (uint32_t i = 0; i < samples; ++i) {
        const uint64_t tick = start + i + 1;
        double noise[4], am_noise[4];
        for (size_t k = 0; k < 4; ++k) {
            noise[k] = noise_rms[k] == 0 ? 0 : noise_rms[k] * raw_noise_[k].next();
            am_noise[k] = am_noise_rms[k] == 0 ? 0 : am_noise_rms[k] * raw_am_noise_[k].next();
        }
        for (size_t k = 0; k < 4; ++k) {
            const size_t source_index = static_cast<size_t>(settings_.jack_source[k]);
            const SOURCE_STATE& s = sources_[source_index];
            const MODEL_SOURCE& source = settings_.sources[source_index];
            const size_t segment = segment_at(s, tick);
            const TONES t = tones(s, tick);
            const double phase = radians(carrier_phase(s, segment, tick)) + noise[source_index] + source.pm_rad * t.pm.imag();
            const double a = amplitude(static_cast<int>(k), s.segments[segment]) *
                             (1 + source.am_depth * t.am.imag() + am_noise[source_index]);
            const double own = adc_rms == 0 ? 0 : adc_rms * raw_adc_noise_[k].next();
            put16(records + 8 * i + 2 * k, static_cast<uint16_t>(clipped<int16_t>(
                                               RAW_FULL_SCALE * (a * std::cos(phase) + own), RAW_FULL_SCALE - 1)));
        }
    }
    narrowband_.tick = wideband_.tick = raw_tick_ = start + samples;
}

}  // namespace usbsim
