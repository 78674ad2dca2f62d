#include "calvaro/device/tone_measurement.h"

#include <cmath>
#include <numbers>

void TONE_MEASUREMENT::add(const double iq[4][2], unsigned mask)
{
    ++samples_;
    for (int c = 0; c < 4; ++c) {
        if ((mask & (1u << c)) == 0) {
            continue;
        }
        const double i = iq[c][0];
        const double q = iq[c][1];
        const double phase = std::atan2(q, i);
        if (started_[c]) {
            double step = phase - previous_[c];
            if (step > std::numbers::pi) {
                step -= 2 * std::numbers::pi;
            } else if (step < -std::numbers::pi) {
                step += 2 * std::numbers::pi;
            }
            phase_sum_[c] += step;
        }
        started_[c] = true;
        previous_[c] = phase;
        amplitude_sum_[c] += std::sqrt(i * i + q * q);
    }
}

bool TONE_MEASUREMENT::result(int c, double narrowband_hz, double residual_hz, double tone_hz, double* frequency_hz,
                              double* level_dbfs) const
{
    if (samples_ < 2) {
        return false;
    }
    *frequency_hz = phase_sum_[c] * narrowband_hz / (2 * std::numbers::pi * static_cast<double>(samples_ - 1)) +
                    residual_hz + tone_hz;
    *level_dbfs = 20 * std::log10(amplitude_sum_[c] / static_cast<double>(samples_));
    return true;
}

double reference_scale(double known_hz, double measured_hz)
{
    return 1 + (known_hz - measured_hz) / measured_hz;
}
