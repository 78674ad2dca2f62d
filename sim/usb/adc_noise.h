// What a simulated instrument's ADC adds to what it converts: its thermal noise and the
// quantisation of its bits, white over the ADC's band and independent from one ADC to the next,
// so that every measurement has a floor that a real converter of that kind would give it.
//
// Levels are the noise's power below that of a full-scale sine over the whole band (dBFS, a
// negative number). A complex sample of a decimating down-converter (a carrier of amplitude A
// reads as A e^(j phi)) carries, in each of I and Q, the noise's variance over the decimation
// ratio R, relative to the full-scale amplitude squared: 10^(dBFS/10) / R. Its phase and
// amplitude noise are then each L = dBFS - 10 log10(f_ADC / 2) - C - 3 dBc/Hz for a carrier of
// C dBFS.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

namespace usbsim {

// The noise of a converter of `bits` whose thermal noise alone leaves a full-scale sine
// `thermal_snr_db` above it, quantisation (an LSB^2 / 12 of a 2^bits-step range) included.
inline double adc_noise_dbfs(int bits, double thermal_snr_db)
{
    const double quantisation = 1 / (1.5 * std::pow(4.0, bits));
    return 10 * std::log10(std::pow(10.0, -thermal_snr_db / 10) + quantisation);
}

// The RMS of each of I and Q of a complex sample after a decimation by `ratio`, in units of the
// full-scale amplitude; 0 for a level of NO_ADC_NOISE or below.
inline constexpr double NO_ADC_NOISE = -999;
inline double adc_noise_rms(double dbfs, int ratio)
{
    return dbfs <= NO_ADC_NOISE ? 0 : std::sqrt(std::pow(10.0, dbfs / 10) / ratio);
}

// A fast source of unit-variance noise: xoshiro256+ words, each the sum of its four 16-bit
// parts (near enough to normal for a noise floor, its tails ending at 3.46 sigma) at a few
// nanoseconds a value, so that synthesis keeps pace with the sample streams.
class FAST_NOISE {
public:
    explicit FAST_NOISE(uint64_t seed = 1)
    {
        for (uint64_t& word : state_) {
            seed += 0x9E3779B97F4A7C15ULL;   // splitmix64
            uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
            word = z ^ (z >> 31);
        }
    }
    double next()
    {
        const uint64_t r = word();
        const int64_t sum = static_cast<int64_t>((r & 0xFFFF) + ((r >> 16) & 0xFFFF) + ((r >> 32) & 0xFFFF) + (r >> 48));
        return static_cast<double>(sum - 131070) * UNIT;
    }
    // The next 64 random bits.
    uint64_t word()
    {
        const uint64_t result = state_[0] + state_[3];
        const uint64_t t = state_[1] << 17;
        state_[2] ^= state_[0];
        state_[3] ^= state_[1];
        state_[1] ^= state_[2];
        state_[0] ^= state_[3];
        state_[2] ^= t;
        state_[3] = rotl(state_[3], 45);
        return result;
    }

private:
    // 1 / the standard deviation of a sum of four uniform 16-bit values: sqrt(4 (2^32 - 1) / 12).
    static constexpr double UNIT = 1 / 37837.22669;
    static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    std::array<uint64_t, 4> state_{};
};

inline constexpr int NOISE_TAPS = 5;
using NOISE_SHAPE = std::array<double, NOISE_TAPS>;

// The latest values of a unit noise, newest first, and their moving average by a shape. The
// values are kept twice over, so that the latest ones always lie in one run and nothing shifts.
class NOISE_HISTORY {
public:
    // Takes the newest value; the shape's weighted sum of the latest ones (taps newest first).
    double push(double value, const NOISE_SHAPE& shape)
    {
        newest_ = newest_ == 0 ? NOISE_TAPS - 1 : newest_ - 1;
        values_[newest_] = values_[newest_ + NOISE_TAPS] = value;
        return weighted(values_.data() + newest_, shape, std::make_index_sequence<NOISE_TAPS>());
    }

private:
    // The taps written out, summed in their order.
    template <size_t... TAP>
    static double weighted(const double* values, const NOISE_SHAPE& shape, std::index_sequence<TAP...>)
    {
        double sum = 0;
        ((sum += shape[TAP] * values[TAP]), ...);
        return sum;
    }

    std::array<double, 2 * NOISE_TAPS> values_{};
    int newest_ = 0;
};

// One ADC's noise in one complex stream: I and Q each a moving average (the decimator's shape,
// taps newest first) of fast unit noise, scaled by an RMS.
class ADC_NOISE {
public:
    static constexpr int TAPS = NOISE_TAPS;
    using SHAPE = NOISE_SHAPE;

    ADC_NOISE(uint64_t seed = 1) : noise_(seed) {}
    // The next I and Q, added to *i and *q; nothing at an RMS of 0.
    void add(double rms, const SHAPE& shape, double* i, double* q)
    {
        if (rms == 0)
            return;
        const double sum_i = history_i_.push(noise_.next(), shape);
        const double sum_q = history_q_.push(noise_.next(), shape);
        *i += rms * sum_i;
        *q += rms * sum_q;
    }

private:
    FAST_NOISE noise_;
    NOISE_HISTORY history_i_, history_q_;
};

}  // namespace usbsim
