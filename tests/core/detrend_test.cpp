#include "core/detrend.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Residuals of the least-squares fits of these values, computed in exact rational arithmetic
// with python3 (fractions.Fraction): normal equations in the plain index i = 0..9, solved by
// Gauss-Jordan elimination, residual = value - fitted polynomial.
const std::vector<double> data = {3.1, -0.4, 2.7, 5.9, 1.2, 0.0, -2.3, 4.4, 6.1, 2.2};
const std::vector<double> linear_residuals = {
    1.3581818181818182,  -2.2636363636363637, 0.7145454545454546, 3.792727272727273,  -1.029090909090909,
    -2.350909090909091,  -4.7727272727272725, 1.8054545454545454, 3.3836363636363638, -0.6381818181818182};
const std::vector<double> quadratic_residuals = {
    0.4263636363636364,  -2.574242424242424, 0.8698484848484849, 4.258636363636364, -0.4078787878787879,
    -1.7296969696969697, -4.306818181818182, 1.9607575757575757, 3.0730303030303032, -1.57};

void expect_near_all(const std::vector<double>& got, const std::vector<double>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-12) << i;
}

}  // namespace

TEST(Detrend, LinearMatchesExactLeastSquares)
{
    std::vector<double> v = data;
    remove_linear_trend(v.data(), static_cast<int>(v.size()));
    expect_near_all(v, linear_residuals);
}

TEST(Detrend, QuadraticMatchesExactLeastSquares)
{
    std::vector<double> v = data;
    remove_quadratic_trend(v.data(), static_cast<int>(v.size()));
    expect_near_all(v, quadratic_residuals);
}

TEST(Detrend, ExactTrendsVanishAndShortInputs)
{
    std::vector<double> line = {1, 2, 3};
    remove_linear_trend(line.data(), 3);
    expect_near_all(line, {0, 0, 0});

    std::vector<double> parabola;
    for (int i = 0; i < 7; ++i)
        parabola.push_back(4 - 3 * i + 0.5 * i * i);
    remove_quadratic_trend(parabola.data(), 7);
    expect_near_all(parabola, std::vector<double>(7, 0));

    std::vector<double> two = {5, 9};
    remove_quadratic_trend(two.data(), 2);
    expect_near_all(two, {5, 9});
    remove_linear_trend(nullptr, 0);
    remove_quadratic_trend(nullptr, 0);
}
