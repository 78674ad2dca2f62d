// Polynomial fits: exact on polynomial data, least squares otherwise.
#include "platform/dsp/polyfit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(Polyfit, ExactOnPolynomialData)
{
    // Each degree around 0, and the low degrees on offsets far from 0 as a noise trace has
    // them (high powers of large offsets cannot be held in doubles).
    for (int degree = 0; degree <= 9; ++degree) {
        for (double origin : {-2.0, 1000.0}) {
            if (origin > 0 && degree > 3)
                continue;
            std::vector<double> truth(size_t(degree + 1));
            for (int k = 0; k <= degree; ++k)
                truth[size_t(k)] = std::pow(-1.0, k) * (k + 1) * 0.5 / std::pow(std::fabs(origin) + 3, k);
            std::vector<double> x, y;
            for (int i = 0; i < 40; ++i) {
                x.push_back(origin + 0.125 * i);
                y.push_back(DSP_polyval(x.back(), truth.data(), degree));
            }
            std::vector<double> fitted(10);
            ASSERT_TRUE(DSP_polyfit(x.data(), y.data(), 40, degree, fitted.data()));
            for (size_t i = 0; i < x.size(); ++i)
                EXPECT_NEAR(DSP_polyval(x[i], fitted.data(), degree), y[i], 1e-9 * (1 + std::fabs(y[i])))
                    << "degree " << degree << " origin " << origin;
            if (origin < 0) {
                for (int k = 0; k <= degree; ++k)
                    EXPECT_NEAR(fitted[size_t(k)], truth[size_t(k)], 1e-7) << degree << " " << k;
            }
        }
    }
}

TEST(Polyfit, LineThroughSymmetricNoiseIsTheLeastSquaresLine)
{
    // y = 2 + 3x with +1, -1 alternating on pairs of equal x: the fit ignores the offsets.
    const double x[] = {0, 0, 1, 1, 2, 2};
    const double y[] = {3, 1, 6, 4, 9, 7};
    double c[2];
    ASSERT_TRUE(DSP_polyfit(x, y, 6, 1, c));
    EXPECT_NEAR(c[0], 2, 1e-12);
    EXPECT_NEAR(c[1], 3, 1e-12);
}

TEST(Polyfit, RefusesUnderdeterminedFits)
{
    const double x[] = {1, 1, 1, 1};
    const double y[] = {1, 2, 3, 4};
    double c[11];
    EXPECT_FALSE(DSP_polyfit(x, y, 4, 1, c));    // all x equal
    EXPECT_FALSE(DSP_polyfit(y, x, 3, 3, c));    // fewer points than coefficients
    EXPECT_FALSE(DSP_polyfit(y, x, 4, 10, c));   // degree above 9
    ASSERT_TRUE(DSP_polyfit(x, y, 4, 0, c));     // a constant needs no spread
    EXPECT_DOUBLE_EQ(c[0], 2.5);
}
