// Best rational approximations against a brute-force search over every denominator.
#include "platform/dsp/rational_approx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <numeric>

namespace {

struct Fraction {
    int64_t p, q;
};

// The nearest fraction with denominator at most max_q; on a tie the smaller denominator,
// then the numerator nearer zero.
Fraction brute_force(double x, int64_t max_q)
{
    Fraction best{0, 0};
    long double best_error = INFINITY;
    for (int64_t q = 1; q <= max_q; ++q) {
        const auto below = int64_t(std::floor((long double)x * q));
        const int64_t first = x >= 0 ? below : below + 1;
        const int64_t second = x >= 0 ? below + 1 : below;
        for (int64_t p : {first, second}) {
            const long double error = std::fabs((long double)x - (long double)p / q);
            if (error < best_error) {
                best_error = error;
                const int64_t g = std::gcd(p, q);
                best = {p / g, q / g};
            }
        }
    }
    return best;
}

}

TEST(RationalApprox, MatchesBruteForceIncludingSemiconvergents)
{
    // pi with 100 gives the semiconvergent 311/99 (between 22/7 and 333/106); e, sqrt 2, the
    // golden ratio and a few arbitrary fractions from a clock-synthesiser divider.
    const double values[] = {std::numbers::pi, std::numbers::e, std::sqrt(2.0), std::numbers::phi,
                             0.123456, 0.5, 0.999, 1e-4, 0.73205078f, 0.3333, 17.2941, -2.71828};
    for (double x : values) {
        for (int64_t max_q : {1, 2, 7, 10, 99, 100, 113, 1000, 4095, 10000}) {
            const Fraction expected = brute_force(x, max_q);
            int64_t p = -1, q = -1;
            ASSERT_TRUE(DSP_best_rational_approximation(x, &p, &q, max_q));
            EXPECT_EQ(p, expected.p) << x << " max " << max_q;
            EXPECT_EQ(q, expected.q) << x << " max " << max_q;
        }
    }
    int64_t p = 0, q = 0;
    ASSERT_TRUE(DSP_best_rational_approximation(std::numbers::pi, &p, &q, 100));
    EXPECT_EQ(p, 311);
    EXPECT_EQ(q, 99);
}

TEST(RationalApprox, LargeDenominatorsStayExactForExactValues)
{
    int64_t p = 0, q = 0;
    ASSERT_TRUE(DSP_best_rational_approximation(12345.0 / 4194303.0, &p, &q, 0x3FFFFF));
    EXPECT_EQ(p, 12345 / std::gcd(12345, 4194303));
    EXPECT_EQ(q, 4194303 / std::gcd(12345, 4194303));
}

TEST(RationalApprox, KeepsThePresetOnBadInput)
{
    int64_t p = 1234, q = 10000;
    EXPECT_FALSE(DSP_best_rational_approximation(NAN, &p, &q, 100));
    EXPECT_FALSE(DSP_best_rational_approximation(0.5, &p, &q, 0));
    EXPECT_EQ(p, 1234);
    EXPECT_EQ(q, 10000);
}
