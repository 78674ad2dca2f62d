// Linear-trend removal.
#include "platform/dsp/detrend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(Detrend, RemovesAnyLineAndKeepsWhatIsOrthogonalToIt)
{
    // A cosine over whole periods has no mean and no linear part... almost: its least-squares
    // slope is not zero, so use a symmetric even pattern instead, which is orthogonal to both.
    const int n = 101;
    std::vector<double> v(n), pattern(n);
    for (int i = 0; i < n; ++i) {
        const double t = i - 50.0;
        pattern[size_t(i)] = t * t - 850.0;   // sum over t of t^2 = 85850, mean 850
        v[size_t(i)] = 4.5 - 0.25 * i + pattern[size_t(i)];
    }
    DSP_remove_linear(v.data(), n);
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(v[size_t(i)], pattern[size_t(i)], 1e-9);
}

TEST(Detrend, ShortArrays)
{
    double one[] = {7.0};
    DSP_remove_linear(one, 1);
    EXPECT_EQ(one[0], 0.0);
    double two[] = {1.0, 5.0};
    DSP_remove_linear(two, 2);
    EXPECT_NEAR(two[0], 0.0, 1e-15);
    EXPECT_NEAR(two[1], 0.0, 1e-15);
    DSP_remove_linear(nullptr, 5);
}
