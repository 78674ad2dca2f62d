// Best rational approximation with a bounded denominator.
#pragma once

#include <cstdint>

extern "C" {

// Sets *numerator / *denominator to the fraction nearest the value among all fractions whose
// denominator is at most max_denominator (on a tie the smaller denominator, then the
// numerator nearer zero); found from the
// continued fraction's convergents and its last semiconvergent. Returns false and leaves both
// unchanged for a value that is not finite or too large for the result, or a max_denominator
// below 1.
bool DSP_best_rational_approximation(double value, int64_t* numerator, int64_t* denominator,
                                     int64_t max_denominator);

}
