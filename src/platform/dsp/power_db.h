// Spectrum bins in dB. A power below the smallest normal float (an exactly zero bin, or one that
// is not a number) reads as that smallest power, about -379.3 dB, the spectrum's below-range
// value: a spectrum never holds minus infinity or NaN.
#pragma once

#include <cmath>

inline constexpr double SMALLEST_SPECTRUM_POWER = 1.1754943508222875e-38;

// 10 log10 of a power.
inline double power_db(double power)
{
    return 10 * std::log10(power > SMALLEST_SPECTRUM_POWER ? power : SMALLEST_SPECTRUM_POWER);
}

// 10 log10 of the magnitude of a complex power, from the magnitude's square.
inline double magnitude_db(double squared)
{
    constexpr double SMALLEST_SQUARED = SMALLEST_SPECTRUM_POWER * SMALLEST_SPECTRUM_POWER;
    return 5 * std::log10(squared > SMALLEST_SQUARED ? squared : SMALLEST_SQUARED);
}
