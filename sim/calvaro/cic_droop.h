// The response of the instrument's decimators: each is a CIC of 5 stages, delay 1 and ratio R
// (460 narrowband, 46 wideband) running at the ADC clock, with a DC gain of 1.
#pragma once

#include <array>

namespace usbsim {

inline constexpr int CIC_STAGES = 5;

// The decimator's gain for a tone `hz` away from the mixing frequency: (sin(pi f R / fc) /
// (R sin(pi f / fc)))^5, signed (an odd power keeps the sidelobes' sign); its delay of
// 5 (R - 1) / 2 ADC clocks is left out.
double cic_gain(double hz, double clock_hz, int ratio);

// Noise that is white over the ADC clock's band leaves a decimator by R as a moving average of
// five output samples (the impulse response spans just under five of them). The coefficients g
// of that average for unit white noise at the output rate: a noise of density D (1/Hz) at the
// ADC comes out as sqrt(D f_s) x sum g_i w[m - i], w unit normal, f_s the output rate, so its
// spectrum at the output is D x sum over k of |H(f + k f_s)|^2 (aliased from the whole band).
// Factorised once per ratio in a process, the costliest step of plugging a unit, and shared by
// the decimators of every unit.
const std::array<double, CIC_STAGES>& cic_noise_shape(int ratio);

// How many factorisations of a noise shape the process made: one per ratio asked.
int cic_noise_factorisations();

}  // namespace usbsim
