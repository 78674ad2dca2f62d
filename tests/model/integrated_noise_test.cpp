#include "noise_test_support.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <numbers>

namespace {

constexpr double F0 = 10e6;   // carrier of the jitter figure

// The integration range on the grid as the limits select it, cells at the limits counted
// whole: from the first interval whose upper end reaches the lower limit to the last whose
// lower end does not pass the upper limit.
struct GridRange {
  double r0;   // lower end of the lowest interval
  double t1;   // upper end of the highest interval
  int c_lo;
  int c_hi;
};

GridRange grid_range(double lower, double upper)
{
  const int c_lo = static_cast<int>(std::ceil((std::log10(lower) + 4) * 10000 / 12));
  const int c_hi = static_cast<int>(std::floor((std::log10(upper) + 4) * 10000 / 12)) + 1;
  return {std::pow(10.0, 12.0 * (c_lo - 1) / 10000 - 4), std::pow(10.0, 12.0 * c_hi / 10000 - 4),
          c_lo, c_hi};
}

struct Integration : NoiseGroupFixture {
  NOISE_PLOT plot;
  NOISE_SETTINGS settings;

  Integration()
  {
    plot.jitter_ref_freq = F0;
    settings.lower_int_offset = 1e3;
    settings.upper_int_offset = 1e4;
  }

  void run()
  {
    resample_noise_trace(*group, plot, settings);
    integrate_noise(plot, *group, settings);
  }
};

}  // namespace

TEST(IntegratedNoise, FlatTraceAgainstClosedForm) {
  Integration in;
  in.set_points({1e3, 1e4}, {-100, -100});
  in.run();
  ASSERT_TRUE(in.plot.figures_valid);
  ASSERT_TRUE(in.group->int_valid);
  // S = 9000 Hz x 1e-10 = 9e-7: -60.46 dBc and sqrt(1.8e-6) rad.
  EXPECT_NEAR(in.plot.figures[INT_SSB_DB], 10 * std::log10(9e-7), 0.02);
  const double rad = std::sqrt(1.8e-6);
  EXPECT_NEAR(in.plot.figures[INT_RMS_RAD], rad, 0.002 * rad);
  EXPECT_NEAR(in.plot.figures[INT_RMS_DEG], in.plot.figures[INT_RMS_RAD] * 180 / std::numbers::pi, 1e-12);
  EXPECT_NEAR(in.plot.figures[INT_JITTER], in.plot.figures[INT_RMS_RAD] / (2 * std::numbers::pi * F0), 1e-20);
  // Residual FM: 2 x integral of f^2 x 1e-10 df = 2e-10 (1e12 - 1e9) / 3.
  const double fm = std::sqrt(2e-10 * (1e12 - 1e9) / 3);
  EXPECT_NEAR(in.plot.figures[INT_RESIDUAL_FM], fm, 0.005 * fm);

  // Against the range the cells at the limits make, the flat trace integrates exactly.
  const GridRange g = grid_range(1e3, 1e4);
  EXPECT_EQ(in.group->int_lo, g.c_lo);
  EXPECT_EQ(in.group->int_hi, g.c_hi);
  EXPECT_NEAR(in.plot.figures[INT_RMS_RAD], std::sqrt(2e-10 * (g.t1 - g.r0)), 1e-12);

  // The arrays hold the integral from each interval up; the figures are that of the lowest.
  EXPECT_EQ(in.group->integrated[INT_RMS_RAD][g.c_lo], in.plot.figures[INT_RMS_RAD]);
  EXPECT_EQ(in.group->int_max[INT_RMS_RAD], in.plot.figures[INT_RMS_RAD]);
  const double top = noise_grid_offset(g.c_hi) - noise_grid_offset(g.c_hi - 1);
  EXPECT_NEAR(in.group->integrated[INT_RMS_RAD][g.c_hi], std::sqrt(2e-10 * top), 1e-15);
  EXPECT_EQ(in.group->int_min[INT_RMS_RAD], in.group->integrated[INT_RMS_RAD][g.c_hi]);
  for (int c = g.c_lo; c < g.c_hi; ++c) {
    ASSERT_GT(in.group->integrated[INT_SSB_DB][c], in.group->integrated[INT_SSB_DB][c + 1]);
  }
  EXPECT_NEAR(in.group->int_offset[g.c_hi], (noise_grid_offset(g.c_hi) + noise_grid_offset(g.c_hi - 1)) / 2, 1e-9);

  int nearest = g.c_lo;
  for (int c = g.c_lo; c <= g.c_hi; ++c) {
    if (std::fabs(in.group->int_offset[c] - 3000) < std::fabs(in.group->int_offset[nearest] - 3000)) {
      nearest = c;
    }
  }
  bool inside = false;
  EXPECT_EQ(noise_trace_index_at(*in.group, 3000, &inside), nearest);
  EXPECT_TRUE(inside);
  EXPECT_EQ(noise_trace_index_at(*in.group, 10, &inside), g.c_lo);
  EXPECT_FALSE(inside);
  EXPECT_EQ(noise_trace_index_at(*in.group, 1e7, nullptr), g.c_hi);
}

TEST(IntegratedNoise, InverseSquareSegmentAgainstItsIntegral) {
  // L(f) = -100 dBc/Hz at 1 kHz falling 20 dB a decade: P(f) = 1e-4 / f^2.
  Integration in;
  in.set_log_points(100, 1e5, 61, [](double f) { return -100 - 20 * std::log10(f / 1e3); });
  in.run();
  ASSERT_TRUE(in.plot.figures_valid);
  const GridRange g = grid_range(1e3, 1e4);
  const double s = 1e-4 * (1 / g.r0 - 1 / g.t1);
  EXPECT_NEAR(in.plot.figures[INT_SSB_DB], 10 * std::log10(s), 0.02);

  // Points go to grid index (log10 f + 4) x 9999 / 12 while the integration reads index k as
  // 10^(12 k / 10000 - 4), so the grid holds at f the level of f^a x K with a = 10000 / 9999,
  // K = 10^(4 a - 4): P(f) = 1e-4 K^-2 f^(-2a), whose integrals are closed forms as well.
  const double a = 10000.0 / 9999.0;
  const double k2 = std::pow(10.0, 2 * (4 * a - 4));
  auto power_integral = [&](double p) {   // integral of 1e-4 K^-2 f^(p - 2a) df
    const double e = p + 1 - 2 * a;
    return 1e-4 / k2 * (std::pow(g.t1, e) - std::pow(g.r0, e)) / e;
  };
  const double placed_s = power_integral(0);
  const double placed_q = power_integral(2);
  EXPECT_NEAR(in.plot.figures[INT_SSB_DB], 10 * std::log10(placed_s), 0.005);
  EXPECT_NEAR(in.plot.figures[INT_RMS_RAD], std::sqrt(2 * placed_s), 0.001 * std::sqrt(2 * placed_s));
  EXPECT_NEAR(in.plot.figures[INT_RESIDUAL_FM], std::sqrt(2 * placed_q), 0.001 * std::sqrt(2 * placed_q));
}

TEST(IntegratedNoise, SingleCellAndRefusedRanges) {
  Integration one;
  one.set_points({1000, 1000.1}, {-90, -90});
  resample_noise_trace(*one.group, one.plot, one.settings);
  int a = 0;
  while (one.group->grid[a] == DBL_MAX) {
    ++a;
  }
  one.settings.lower_int_offset = one.settings.upper_int_offset = noise_grid_offset(a);
  integrate_noise(one.plot, *one.group, one.settings);
  ASSERT_TRUE(one.plot.figures_valid);
  EXPECT_FALSE(one.group->int_valid);
  EXPECT_NEAR(one.plot.figures[INT_SSB_DB], -90, 1e-9);
  EXPECT_NEAR(one.plot.figures[INT_RMS_RAD], std::sqrt(2e-9), 1e-15);
  EXPECT_NEAR(one.plot.figures[INT_RESIDUAL_FM], std::sqrt(2e-9) * noise_grid_offset(a), 1e-9);

  struct Case {
    double lower, upper, f0;
    bool imaginary;
  };
  for (const Case& c : {Case{500, 1e4, F0, false},    // lower limit below the trace
                        Case{1e3, 2e4, F0, false},    // upper limit above it
                        Case{1e3, 1e4, 0, false},     // no carrier
                        Case{1e3, 1e4, F0, true}}) {
    Integration in;
    in.set_points({1e3, 1e4}, {-100, -100});
    in.settings.lower_int_offset = c.lower;
    in.settings.upper_int_offset = c.upper;
    in.plot.jitter_ref_freq = c.f0;
    in.plot.imaginary_shown = c.imaginary;
    in.plot.figures_valid = true;
    in.run();
    EXPECT_FALSE(in.plot.figures_valid);
    EXPECT_FALSE(in.group->int_valid);
  }
  Integration empty;
  empty.set_points({}, {});
  empty.run();
  EXPECT_FALSE(empty.plot.figures_valid);
}
