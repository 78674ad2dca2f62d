// The precise frequency and level of the inputs from the narrowband stream: per channel the
// unwrapped phase advance and the mean magnitude of its I/Q samples. The first sample of a
// channel only sets its starting phase: its absolute angle is no step.
#pragma once

#include <array>
#include <cstdint>

class TONE_MEASUREMENT {
public:
    // One narrowband sample: I and Q per channel, full scale 1. Channels outside the mask are
    // not tracked.
    void add(const double iq[4][2], unsigned mask);
    int64_t samples() const { return samples_; }

    // The frequency (Hz) of channel c: its mean phase step at the narrowband rate, plus the
    // mixer's residual and the tone it was tuned to; and its level (dBFS). False with fewer than
    // two samples, the outputs left as they were.
    bool result(int c, double narrowband_hz, double residual_hz, double tone_hz, double* frequency_hz,
                double* level_dbfs) const;

private:
    std::array<double, 4> previous_{};
    std::array<bool, 4> started_{};
    std::array<double, 4> phase_sum_{};
    std::array<double, 4> amplitude_sum_{};
    int64_t samples_ = 0;
};

// The factor that scales every measured frequency and the ADC clock so that a reference channel
// reads its known frequency: 1 + (known - measured) / measured.
double reference_scale(double known_hz, double measured_hz);
