#include "noise_test_support.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {

int filled_cells(const NOISE_GROUP& g)
{
  int n = 0;
  for (double v : g.grid) {
    n += v != DBL_MAX;
  }
  return n;
}

}  // namespace

TEST(NoiseGrid, PointsInOneCellFillOnlyThatCell) {
  NoiseGroupFixture fx;
  fx.set_points({1000, 1000.05, 1000.1}, {-100, -101, -102});
  NOISE_PLOT plot;
  resample_noise_trace(*fx.group, plot, NOISE_SETTINGS{});
  EXPECT_EQ(filled_cells(*fx.group), 1);
  const int cell = static_cast<int>(noise_grid_position(1000));
  EXPECT_EQ(fx.group->grid[cell], -100);
  EXPECT_EQ(fx.group->grid_color[cell], 0xFF00FF00u);
}

TEST(NoiseGrid, InterpolatesLinearlyBetweenPointsAndAutoscales) {
  NoiseGroupFixture fx;
  // A point at 0 Hz and one that is not a number have no place on the grid and are passed over.
  fx.set_points({0, 1e3, NAN, 1e4}, {-50, -100, -70, -120});
  NOISE_PLOT plot;
  plot.autoscale_noise = true;
  plot.noise_lo_decade = 5;
  plot.noise_hi_decade = 0;
  resample_noise_trace(*fx.group, plot, NOISE_SETTINGS{});
  const int first = static_cast<int>(noise_grid_position(1e3)) - 1;
  const int last = static_cast<int>(noise_grid_position(1e4));
  EXPECT_EQ(fx.group->grid[first - 1], DBL_MAX);
  EXPECT_EQ(fx.group->grid[first], -100);
  EXPECT_NEAR(fx.group->grid[last], -120, 1e-9);
  EXPECT_EQ(fx.group->grid[last + 1], -120);
  EXPECT_EQ(fx.group->grid[last + 2], DBL_MAX);
  EXPECT_EQ(filled_cells(*fx.group), last + 2 - first);
  const int mid = (first + last) / 2;
  EXPECT_NEAR(fx.group->grid[mid], -100 - 20.0 * (mid - first) / (last - first), 1e-9);
  // Lowest written cell ~998 Hz: floor(log10(1.33 x 998)) = 3; highest ~1e4: round(log10(6700)) = 4.
  EXPECT_EQ(plot.noise_lo_decade, 3);
  EXPECT_EQ(plot.noise_hi_decade, 4);

  // The cell after the last point takes its value but does not widen the scale: the last point's
  // own cell lies at 4708 Hz, round(log10(0.67 x 4708)) = 3; the cell after it would give 4.
  fx.set_points({1e3, 4710.72}, {-100, -110});
  plot.noise_hi_decade = 0;
  resample_noise_trace(*fx.group, plot, NOISE_SETTINGS{});
  EXPECT_EQ(fx.group->grid[static_cast<int>(noise_grid_position(4710.72)) + 1], -110);
  EXPECT_EQ(plot.noise_hi_decade, 3);

  NOISE_SETTINGS deviation_view;
  deviation_view.view = 'a';
  plot.noise_lo_decade = 5;
  resample_noise_trace(*fx.group, plot, deviation_view);
  EXPECT_EQ(plot.noise_lo_decade, 5);
}

TEST(NoiseGrid, OffsetsFarOffTheGridStayCheap) {
  NoiseGroupFixture fx;
  fx.set_points({1e-300, 1e300, DBL_MAX}, {-100, -200, -300});
  NOISE_PLOT plot;
  resample_noise_trace(*fx.group, plot, NOISE_SETTINGS{});
  // The line from far below the grid to far above it crosses every cell.
  EXPECT_EQ(filled_cells(*fx.group), NOISE_IBUFF_SIZE);
  fx.set_points({}, {});
  resample_noise_trace(*fx.group, plot, NOISE_SETTINGS{});
  EXPECT_EQ(filled_cells(*fx.group), 0);
}

namespace {

// One stage of 1001 bins 10 Hz apart from 0 Hz at -120 dB, with a spur at 5 kHz.
struct SpurStage : NoiseGroupFixture {
  std::vector<double> f = std::vector<double>(1001);
  std::vector<double> v = std::vector<double>(1001, -120.0);
  std::vector<double> display;
  NOISE_PLOT plot;
  NOISE_SETTINGS settings;

  SpurStage()
  {
    for (int k = 0; k < 1001; ++k) {
      f[k] = 10.0 * k;
    }
    v[499] = v[501] = -90;
    v[500] = -60;
    group->gain = 3;
    settings.smooth = false;
    settings.suppress_spurs = true;
  }

  NOISE_SPUR& add_spur(double offset, double lower_width, double upper_width, double lower_noise = 0)
  {
    NOISE_SPUR& s = group->spurs[group->n_spurs++];
    s = NOISE_SPUR{};
    s.offset = offset;
    s.abs_offset = std::fabs(offset);
    s.lower_width = lower_width;
    s.upper_width = upper_width;
    s.lower_noise = lower_noise;
    s.upper_noise = lower_noise;
    return s;
  }

  // Runs the stage and checks that the spur's level and every drawn value came out finite.
  void run_finite()
  {
    run();
    EXPECT_TRUE(std::isfinite(group->spurs[0].noise_level));
    for (double d : display) {
      ASSERT_TRUE(std::isfinite(d));
    }
  }

  void run()
  {
    display.resize(v.size());
    for (size_t k = 0; k < v.size(); ++k) {
      display[k] = v[k] + group->gain;
    }
    average_noise_trace(plot, *group, settings, f.data(), v.data(), display.data(),
                        static_cast<int>(v.size()), arena);
  }
};

}  // namespace

TEST(NoiseAveraging, RunningAverageCarriesOverStages) {
  SpurStage st;
  st.v.assign(1001, -120.0);
  st.run();
  EXPECT_TRUE(st.group->average_started);
  EXPECT_NEAR(st.group->running_average, -117, 1e-9);
  // The next stage continues from where this one ended.
  st.v.assign(1001, -100.0);
  st.run();
  EXPECT_NEAR(st.group->running_average, -97 - 20 * std::pow(0.9, 1001), 1e-9);

  SpurStage imaginary;
  imaginary.plot.imaginary_shown = true;
  imaginary.run();
  EXPECT_FALSE(imaginary.group->average_started);
}

TEST(NoiseAveraging, BridgesASpurWithAStraightLine) {
  SpurStage st;
  NOISE_SPUR& s = st.add_spur(5000, 20, 20);
  st.run();
  // Widths are raised to o / 30: the bridge spans 4833 to 5167 Hz at the level either side.
  EXPECT_NEAR(s.noise_level, -117, 1e-9);
  for (int k = 483; k <= 516; ++k) {
    EXPECT_NEAR(st.display[k], -117, 1e-9) << k;
  }
  EXPECT_EQ(st.display[480], -117);

  // Edge levels from the spur table when they are given (below -1 dB).
  SpurStage given;
  NOISE_SPUR& g = given.add_spur(5000, 100, 100, -130);
  g.upper_noise = -110;
  given.run();
  EXPECT_NEAR(g.noise_level, -117, 1e-9);
  const double p0 = std::log10(4833.0 + 1.0 / 3);
  const double p1 = std::log10(5166.0 + 2.0 / 3);
  EXPECT_NEAR(given.display[500], -127 + (std::log10(5000.0) - p0) * 20 / (p1 - p0), 1e-9);
}

TEST(NoiseAveraging, SpurRemovalFollowsTheSettings) {
  struct Case {
    bool suppress, smooth, slopes, ctrl_tab, spur_suppressed, bridged;
  };
  for (const Case& c : {Case{true, false, false, false, false, true},
                        Case{true, false, false, true, false, false},
                        Case{false, true, false, true, false, true},
                        Case{false, false, false, false, true, true},
                        Case{false, false, false, true, true, false},
                        Case{true, true, true, false, true, false},
                        Case{false, false, false, false, false, false}}) {
    SpurStage st;
    st.settings.suppress_spurs = c.suppress;
    st.settings.smooth = c.smooth;
    st.settings.show_slopes = c.slopes;
    st.settings.ctrl_tab_held = c.ctrl_tab;
    st.add_spur(5000, 20, 20).suppressed = c.spur_suppressed;
    st.run();
    EXPECT_EQ(st.display[500] == -57, !c.bridged);
    EXPECT_NEAR(st.group->spurs[0].noise_level, -117, 1e-9);   // found in every case
  }
}

TEST(NoiseAveraging, SpurBinsAreKeptInsideTheStage) {
  // Capped at 10 bins, a spur far above the stage whose wide lower flank reaches into it would
  // take its edge levels from beyond the stage's last bin; so would one far below it.
  SpurStage above;
  above.plot.widen_narrow_spurs = true;
  NOISE_SPUR& a = above.add_spur(20000, 10500, 100);
  above.v[999] = -140;
  above.run_finite();
  const double a_last = above.group->running_average;   // average at the last bin
  EXPECT_NEAR(a.noise_level, ((-140 + 3) + a_last) / 2, 1e-9);

  SpurStage below;
  below.plot.widen_narrow_spurs = true;
  for (int k = 0; k < 1001; ++k) {
    below.f[k] = 1000 + 10.0 * k;
  }
  below.add_spur(100, 10, 1000);
  below.run_finite();

  // A span reaching below 0 Hz in a stage that starts at 0 Hz bridges from the first bin above it.
  SpurStage at_zero;
  at_zero.add_spur(50, 100, 10);
  at_zero.run_finite();

  // Without a bin spacing no spur has a bin; the average is still taken.
  SpurStage flat;
  flat.f.assign(1001, 1000.0);
  flat.add_spur(1000, 10, 10);
  flat.run();
  EXPECT_TRUE(flat.group->average_started);
  EXPECT_EQ(flat.display[500], -57);
}

TEST(NoiseSmoothing, ZeroPhaseAndFastForms) {
  NoiseGroupFixture fx;
  std::fill(fx.group->grid, fx.group->grid + NOISE_IBUFF_SIZE, DBL_MAX);
  for (int c = 1000; c <= 3000; ++c) {
    fx.group->grid[c] = -120;
  }
  fx.group->grid[2000] = -80;
  NOISE_SETTINGS settings;
  smooth_noise_trace(*fx.group, settings, fx.arena, false);
  EXPECT_EQ(fx.group->grid[999], DBL_MAX);
  EXPECT_NEAR(fx.group->grid[1000], -120, 1e-9);
  EXPECT_LT(fx.group->grid[2000], -80);
  for (int d = 1; d < 20; ++d) {
    EXPECT_NEAR(fx.group->grid[2000 - d], fx.group->grid[2000 + d], 1e-9) << d;
  }
  EXPECT_NEAR(fx.group->grid[1500], -120, 1e-9);

  for (int c = 1000; c <= 3000; ++c) {
    fx.group->grid[c] = -120;
  }
  fx.group->grid[2000] = -80;
  smooth_noise_trace(*fx.group, settings, fx.arena, true);
  // One forward pass: the spike spreads upwards only.
  EXPECT_NEAR(fx.group->grid[1999], -120, 0.1);
  EXPECT_NEAR(fx.group->grid[2000], 10 * std::log10(0.2e-8 + 0.8e-12), 1e-6);
  EXPECT_GT(fx.group->grid[2001], -100);

  settings.show_slopes = true;
  fx.group->grid[2000] = -60;
  smooth_noise_trace(*fx.group, settings, fx.arena, false);
  EXPECT_EQ(fx.group->grid[2000], -60);
}

TEST(NoiseSpot, MeanPowerAroundTheOffset) {
  NoiseGroupFixture fx;
  std::fill(fx.group->grid, fx.group->grid + NOISE_IBUFF_SIZE, DBL_MAX);
  fx.group->grid[0] = -100;
  fx.group->grid[1] = -50;
  int points = -1;
  // At the lowest cell only that cell counts.
  EXPECT_NEAR(spot_noise_at(*fx.group, 1e-4, &points), -100, 1e-9);
  EXPECT_EQ(points, 1);

  const int i = static_cast<int>(noise_grid_position(1000));
  fx.group->grid[i - 3] = -100;
  fx.group->grid[i] = -110;
  fx.group->grid[i + 4] = -10;   // outside the seven cells
  EXPECT_NEAR(spot_noise_at(*fx.group, 1000, &points), 10 * std::log10((1e-10 + 1e-11) / 2), 1e-9);
  EXPECT_EQ(points, 2);

  EXPECT_EQ(spot_noise_at(*fx.group, 1e9, &points), 0);
  EXPECT_EQ(points, 0);
  EXPECT_EQ(spot_noise_at(*fx.group, -5, &points), 0);
  EXPECT_EQ(spot_noise_at(*fx.group, NAN, &points), 0);
  fx.group->present = false;
  EXPECT_EQ(spot_noise_at(*fx.group, 1000, &points), 0);
  EXPECT_EQ(points, 0);
}
