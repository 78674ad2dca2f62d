#include "iq_synth.h"

#include <cmath>
#include <cstring>

namespace usbsim {

namespace {

constexpr double TWO_PI = 6.283185307179586476925286766559;
constexpr double FULL_SCALE = 2147483647.0;

// The fraction of a cycle that `hz` completes in `ticks` clocks of `clock_hz`, kept exact for
// long runs by splitting the tick count.
double cycles(double hz, uint64_t ticks, double clock_hz)
{
    const long double per_tick = static_cast<long double>(hz) / clock_hz;
    const uint64_t high = ticks >> 20, low = ticks & 0xFFFFF;
    long double c = std::fmod(per_tick * static_cast<long double>(high), 1.0L) * 1048576.0L + per_tick * low;
    return static_cast<double>(c - std::floor(c));
}

}  // namespace

void IQ_SYNTH::fill(uint8_t* payload, int samples, bool wideband)
{
    const int decimation = wideband ? WB_DECIMATION : NB_DECIMATION;
    uint64_t& ticks = wideband ? wb_ticks_ : nb_ticks_;
    for (int s = 0; s < samples; ++s) {
        ticks += static_cast<uint64_t>(decimation);
        const double t = static_cast<double>(ticks) / adc_hz;
        int32_t values[8];
        for (int k = 0; k < 4; ++k) {
            const MODEL_INPUT& in = inputs[static_cast<size_t>(k)];
            // Fold the input into the first Nyquist zone; an even zone inverts the spectrum.
            double folded = std::fmod(in.hz, adc_hz);
            double sign = 1;
            if (folded > adc_hz / 2) {
                folded = adc_hz - folded;
                sign = -1;
            }
            double phase = TWO_PI * cycles(folded, ticks, adc_hz);
            phase += in.pm_rad * std::sin(TWO_PI * std::fmod(in.pm_hz * t, 1.0));
            if (in.noise_rad > 0)
                phase += in.noise_rad * gauss_(random_);
            phase *= sign;
            // The accumulator adds the tuning word once per ADC clock, modulo 2^32.
            const uint32_t accumulator = static_cast<uint32_t>(ticks * dds[static_cast<size_t>(k)]);
            phase -= TWO_PI * (accumulator / 4294967296.0);
            const double amplitude = FULL_SCALE * std::pow(10.0, in.dbfs / 20.0);
            values[2 * k] = static_cast<int32_t>(std::lround(amplitude * std::cos(phase)));
            values[2 * k + 1] = static_cast<int32_t>(std::lround(amplitude * std::sin(phase)));
        }
        std::memcpy(payload + 32 * s, values, sizeof values);
    }
}

}  // namespace usbsim
