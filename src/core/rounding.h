// Rounding of doubles to integers.
#pragma once

#include <cstdint>

// The nearest 64-bit integer, halves rounded away from zero; values beyond the range give
// the nearest end of it, NaN gives 0.
int64_t round_to_i64(double x);
