#include "iq_synth.h"

#include "unit_phasor.h"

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

// Rounded half away from zero as std::lround does, without its library call: a half added away
// from zero, then truncated (the one value below a half whose sum rounds up to 1, 0.5 - 2^-54,
// is the only one that rounds otherwise, to 1 LSB).
template <typename T>
T clipped(double v, double limit)
{
    const double c = std::clamp(v, -limit - 1, limit);
    return static_cast<T>(static_cast<int64_t>(c + std::copysign(0.5, c)));
}

// Each ADC's noise in each stream (0 raw, 1 narrowband, 2 wideband) from a seed of its own.
uint64_t adc_noise_seed(uint32_t seed, uint32_t stream, uint32_t adc)
{
    return (static_cast<uint64_t>(seed) << 8 | stream << 2 | adc) + 0xADC0000000000000ULL;
}

// Each source's white PM (or, with `am`, AM) in each stream likewise.
uint64_t source_noise_seed(uint32_t seed, uint32_t stream, uint32_t source, bool am)
{
    return (static_cast<uint64_t>(seed) << 8 | (am ? 1u : 0u) << 4 | stream << 2 | source) + 0x50C0000000000000ULL;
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
        raw_noise_[k].generator = NORMAL_NOISE(source_noise_seed(settings_.seed, 0, k, false));
        raw_am_noise_[k].generator = NORMAL_NOISE(source_noise_seed(settings_.seed, 0, k, true));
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
        stream.noise[k].generator = NORMAL_NOISE(source_noise_seed(settings_.seed, stream_id, k, false));
        stream.am_noise[k].generator = NORMAL_NOISE(source_noise_seed(settings_.seed, stream_id, k, true));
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
    // Each order's lines: alone, and with the AM tone above and below (u e^(j am) + l e^(-j am)
    // is (u + l) cos(am) + j (u - l) sin(am)).
    const std::complex<double> half_depth(0, source.am_depth / 2);
    std::vector<std::array<std::complex<double>, 3>> lines;
    for (int n = -orders; n <= orders; ++n) {
        // J_n of a negative order is (-1)^n J_|n|; a negative deviation mirrors the orders.
        double j = source.pm_rad == 0 ? 1.0 : std::cyl_bessel_j(std::abs(n), std::fabs(source.pm_rad));
        if ((n < 0) != (source.pm_rad < 0) && (n % 2) != 0)
            j = -j;
        const double hz = carrier_hz + n * source.pm_hz;
        const std::complex<double> upper = -half_depth * (j * gain(hz + source.am_hz));
        const std::complex<double> lower = half_depth * (j * gain(hz - source.am_hz));
        lines.push_back({j * gain(hz), upper + lower, std::complex<double>(0, 1) * (upper - lower)});
    }
    // Orders n and -n together: x e^(j n pm) + y e^(-j n pm) is (x + y) cos(n pm) + j (x - y) sin(n pm).
    l.tones = source.pm_rad != 0 || source.am_depth != 0;
    l.am = source.am_depth != 0;
    const size_t zero = static_cast<size_t>(orders);
    l.orders.assign(zero + 1, ORDER{});
    l.orders[0].at_cos = lines[zero];
    for (size_t n = 1; n <= zero; ++n) {
        for (size_t m = 0; m < 3; ++m) {
            const std::complex<double> x = lines[zero + n][m], y = lines[zero - n][m];
            l.orders[n].at_cos[m] = x + y;
            l.orders[n].at_sin[m] = std::complex<double>(0, 1) * (x - y);
        }
    }
}

std::complex<double> IQ_SYNTH::LINES::sum(const TONES& tones) const
{
    if (!this->tones)
        return orders[0].at_cos[0];
    std::complex<double> alone = 0, with_cos = 0, with_sin = 0;
    double c = 1, s = 0;   // cos and sin of n times the PM tone's phase
    for (const ORDER& o : orders) {
        alone += o.at_cos[0] * c + o.at_sin[0] * s;
        if (am) {
            with_cos += o.at_cos[1] * c + o.at_sin[1] * s;
            with_sin += o.at_cos[2] * c + o.at_sin[2] * s;
        }
        const double next = c * tones.pm.real() - s * tones.pm.imag();
        s = s * tones.pm.real() + c * tones.pm.imag();
        c = next;
    }
    return alone + with_cos * tones.am.real() + with_sin * tones.am.imag();
}

void IQ_SYNTH::shaped_noise(const STREAM& stream, NOISE& noise, double rms, double* out, int samples)
{
    if (rms == 0) {
        std::fill_n(out, samples, 0.0);
        return;
    }
    for (int s = 0; s < samples; ++s)
        out[s] = noise.history.push(noise.next(), stream.shape) * rms;
}

IQ_SYNTH::TONES IQ_SYNTH::tones(const SOURCE_STATE& source, uint64_t tick) const
{
    TONES t;
    t.pm = unit_phasor(source.pm_phase + source.pm_per_tick * (tick - epoch_tick_));
    t.am = unit_phasor(source.am_phase + source.am_per_tick * (tick - epoch_tick_));
    return t;
}

void IQ_SYNTH::iq(STREAM& stream, int adc, uint64_t first, int samples, const double* noise, const double* am_noise,
                  const TONES* tones, std::complex<double>* out)
{
    const size_t k = static_cast<size_t>(adc);
    const SOURCE_STATE& source = sources_[static_cast<size_t>(settings_.jack_source[k])];
    const LINES& l = stream.lines[k];
    const uint64_t mixer = dds_phase(front_end.dds[k], 1);
    update_lines(stream, adc, segment_at(source, first));
    for (int s = 0; s < samples; ++s) {
        const uint64_t tick = first + static_cast<uint64_t>(s) * static_cast<uint64_t>(stream.ratio);
        const size_t segment = segment_at(source, tick);
        if (segment != l.segment)   // a step
            update_lines(stream, adc, segment);
        const uint64_t baseband = carrier_phase(source, segment, tick) - mixer * tick;
        const std::complex<double> v =
            (l.amplitude * (1 + am_noise[s])) * unit_phasor(baseband + fixed_phase(noise[s]));
        out[s] = v * l.sum(tones[s]);
    }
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
    // A jack split from an earlier one with the same mixer and front end reads the same.
    size_t twin[4];
    for (size_t k = 0; k < 4; ++k) {
        twin[k] = 0;
        while (twin[k] < k && !(settings_.jack_source[twin[k]] == settings_.jack_source[k] &&
                                front_end.dds[twin[k]] == front_end.dds[k] &&
                                front_end.attenuation_db[twin[k]] == front_end.attenuation_db[k] &&
                                front_end.band[twin[k]] == front_end.band[k]))
            ++twin[k];
    }
    const uint64_t ratio = static_cast<uint64_t>(stream.ratio);
    for (int done = 0; done < samples; done += STREAM::BLOCK) {
        const int n = std::min(STREAM::BLOCK, samples - done);
        const uint64_t first = stream.tick + ratio;
        stream.tick += static_cast<uint64_t>(n) * ratio;
        for (size_t k = 0; k < 4; ++k) {
            if (!used_[k])
                continue;
            shaped_noise(stream, stream.noise[k], stream.noise_rms[k], stream.block_noise[k].data(), n);
            shaped_noise(stream, stream.am_noise[k], stream.am_noise_rms[k], stream.block_am_noise[k].data(), n);
            const MODEL_SOURCE& source = settings_.sources[k];
            if (source.pm_rad != 0 || source.am_depth != 0) {
                for (int s = 0; s < n; ++s)
                    stream.block_tones[k][static_cast<size_t>(s)] =
                        tones(sources_[k], first + static_cast<uint64_t>(s) * ratio);
            }
        }
        auto& clean = stream.block_iq;
        for (size_t k = 0; k < 4; ++k) {
            const size_t source = static_cast<size_t>(settings_.jack_source[k]);
            if (twin[k] < k)
                clean[k] = clean[twin[k]];
            else
                iq(stream, static_cast<int>(k), first, n, stream.block_noise[source].data(),
                   stream.block_am_noise[source].data(), stream.block_tones[source].data(), clean[k].data());
        }
        // Each ADC then adds its own noise, twins too.
        for (int s = 0; s < n; ++s) {
            int32_t values[8];
            for (size_t k = 0; k < 4; ++k) {
                double i = clean[k][static_cast<size_t>(s)].real(), q = clean[k][static_cast<size_t>(s)].imag();
                stream.adc_noise[k].add(stream.adc_noise_rms, stream.shape, &i, &q);
                values[2 * k] = clipped<int32_t>(i, IQ_FULL_SCALE);
                values[2 * k + 1] = clipped<int32_t>(q, IQ_FULL_SCALE);
            }
            std::memcpy(payload + 32 * (done + s), values, sizeof values);
        }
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
