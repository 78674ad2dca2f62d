// Rounding, decades, clamping and interpolation of plain numbers.
#pragma once

#include <cstdint>
#include <utility>

// The significant decimal digits a double carries: more digits of a value show nothing of it.
inline constexpr int DOUBLE_SIGNIFICANT_DIGITS = 17;

// Half away from zero; values beyond the integer's range give its limit, NaN gives 0.
int64_t round_to_i64(double x);
int32_t round_to_i32(double x);
// The multiple of step nearest to value, halves away from zero.
double round_to_step(double value, double step);

// decade_of of zero, a negative number or NaN: one decade below that of the smallest positive
// double (4.9e-324 lies in decade -324). Infinity gives DECADE_OF_INFINITY.
inline constexpr int32_t DECADE_OF_NONPOSITIVE = -325;
inline constexpr int32_t DECADE_OF_INFINITY = 309;
// floor(log10(x)).
int32_t decade_of(double x);

// low when value is not at least low (NaN too), high when above high, else value.
double clamp_double(double value, double low, double high);
double lerp(double x, double x0, double x1, double y0, double y1);
double log_lerp(double x, double x0, double x1, double y0, double y1);

// The mean of count values; a count below 1 is reported as an internal error and gives 0.
double array_mean(const double* values, int count);

template <typename T>
void swap_pointers(T*& a, T*& b)
{
    std::swap(a, b);
}
