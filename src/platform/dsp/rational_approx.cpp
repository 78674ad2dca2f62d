#include "platform/dsp/rational_approx.h"

#include <cmath>

bool DSP_best_rational_approximation(double value, int64_t* numerator, int64_t* denominator,
                                     int64_t max_denominator)
{
    if (!numerator || !denominator || !std::isfinite(value) || max_denominator < 1
        || std::fabs(value) >= 9e15)
        return false;
    const long double x = std::fabs((long double)value);
    // Convergents p1/q1 (latest) and p0/q0 (the one before).
    int64_t p0 = 0, q0 = 1, p1 = 1, q1 = 0;
    long double rest = x;
    for (int step = 0; step < 100; ++step) {
        const long double whole = std::floor(rest);
        if (whole > 9e15L)
            break;
        const auto a = int64_t(whole);
        if (q1 > 0 && (max_denominator - q0) / q1 < a) {
            // The next convergent's denominator is too large: the best is the latest
            // convergent or the semiconvergent with the largest denominator allowed.
            const int64_t k = (max_denominator - q0) / q1;
            const int64_t ps = p0 + k * p1, qs = q0 + k * q1;
            const long double error_convergent = std::fabs(x - (long double)p1 / q1);
            const long double error_semi = std::fabs(x - (long double)ps / qs);
            if (error_semi < error_convergent) {
                p1 = ps;
                q1 = qs;
            }
            break;
        }
        const int64_t p2 = a * p1 + p0, q2 = a * q1 + q0;
        p0 = p1;
        q0 = q1;
        p1 = p2;
        q1 = q2;
        const long double fraction = rest - whole;
        if (fraction <= 0.0L || (long double)p1 / q1 == x)
            break;
        rest = 1.0L / fraction;
    }
    *numerator = value < 0 ? -p1 : p1;
    *denominator = q1;
    return true;
}
