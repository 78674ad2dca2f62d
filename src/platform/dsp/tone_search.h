// Sample conversion and the search for the strongest tone of a signal.
#pragma once

#include <cstdint>

extern "C" {

// A new array (from DSP_malloc; release with DSP_free) of the n 16-bit samples, read
// stride_bytes apart from `samples`, each divided by full_scale. Null for n < 1, a stride
// below 2 or odd, a full scale of 0, or out of memory.
double* DSP_S16_to_DOUBLE(const int16_t* samples, int n, double full_scale, int stride_bytes);

// The frequency of the strongest tone between low_hz and high_hz (a high_hz of 0 or beyond
// the Nyquist frequency means up to Nyquist) in the first n samples, n rounded down to a
// power of two (at least 64). The mean is removed, a Hann window applied, the largest bin
// found, and the peak then located between bins by maximising the windowed spectrum.
// 0 when the signal has no tone in the range (all samples equal); -1 for bad arguments.
double DSP_dominant_tone(const double* samples, int n, double rate, double low_hz, double high_hz);

// The same for n 16-bit samples read stride_bytes apart.
double DSP_dominant_tone_S16(const int16_t* samples, int n, int stride_bytes, double rate,
                             double low_hz, double high_hz);

}
