#include "core/spline.h"

#include "console_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

const std::vector<double> xs = {0, 0.5, 1.7, 2.0, 3.5, 5.0};
const std::vector<double> ys = {1.0, -0.3, 2.2, 0.4, 1.1, -1.5};

}  // namespace

TEST(Spline, MatchesIndependentNaturalSpline)
{
    // Computed with python3 in exact rational arithmetic (fractions.Fraction): the moments from
    // the full (n x n) natural-spline system solved by Gauss-Jordan elimination, each piece
    // evaluated in power form y_k + b dt + c dt^2 + d dt^3.
    const std::vector<double> u = {0, 0.25, 0.5, 1.0, 1.9, 2.75, 3.5, 4.9, 5.0};
    const std::vector<double> want = {1.0,    0.08598278985507246, -0.3, 1.2022510735373053, 1.0235405260332797,
                                      -0.5574048913043478, 1.1,    -1.1765277509393453, -1.5};
    std::vector<double> out(u.size());
    ASSERT_TRUE(spline_resample(xs.data(), ys.data(), 6, u.data(), out.data(), 9));
    for (size_t i = 0; i < u.size(); ++i)
        EXPECT_NEAR(out[i], want[i], 1e-12) << u[i];
}

TEST(Spline, ReturnsSourceValuesAtSourceAbscissasInAnyOrder)
{
    const std::vector<double> u = {5.0, 0, 3.5, 0.5, 2.0, 1.7};
    std::vector<double> out(u.size());
    ASSERT_TRUE(spline_resample(xs.data(), ys.data(), 6, u.data(), out.data(), 6));
    const std::vector<double> want = {-1.5, 1.0, 1.1, -0.3, 0.4, 2.2};
    for (size_t i = 0; i < u.size(); ++i)
        EXPECT_NEAR(out[i], want[i], 1e-12) << u[i];
}

TEST(Spline, TwoPointsGiveTheStraightLine)
{
    const double x[] = {1, 3};
    const double y[] = {2, 6};
    const double u[] = {1, 1.5, 2.75, 3};
    double out[4];
    ASSERT_TRUE(spline_resample(x, y, 2, u, out, 4));
    EXPECT_DOUBLE_EQ(out[1], 3);
    EXPECT_DOUBLE_EQ(out[2], 5.5);
    EXPECT_DOUBLE_EQ(out[3], 6);
}

TEST(Spline, RefusesBadRequestsAndLeavesOutputUntouched)
{
    struct Case {
        int n;
        std::vector<double> u;
    };
    const Case cases[] = {
        {6, {-0.1, 1}}, {6, {1, 5.01}}, {6, {1, NAN}}, {1, {0}}, {0, {0}},
    };
    ConsoleCapture console;
    for (const Case& c : cases) {
        std::vector<double> out(c.u.size(), 42);
        EXPECT_FALSE(spline_resample(xs.data(), ys.data(), c.n, c.u.data(), out.data(), static_cast<int>(c.u.size())));
        for (double v : out)
            EXPECT_EQ(v, 42);
        EXPECT_NE(console.take().find("spline_resample"), std::string::npos);
    }
}
