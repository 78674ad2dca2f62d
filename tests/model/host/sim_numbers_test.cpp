// Numbers of simulated runs against closed forms: white phase noise of sigma x gives
// ADEV sqrt(3) sigma_x / tau, HDEV sqrt(10/3) sigma_x / tau and TDEV sigma_x / sqrt(m); the
// frequency offset comes back as the mean fractional frequency; a part shared by two channels
// comes back in the cross ADEV.
#include <cmath>

#include "model/bin_array.h"
#include "sim_harness.h"

namespace {

constexpr double SIGMA_X = 1e-9;
constexpr double Y0 = 2e-11;
constexpr int POINTS = 100000;

// Every bin of tau multiple m <= max_m with a result, checked against expected(m) within tol.
template <class F>
int check_bins(BIN_ARRAY& estimator, int max_m, double tol, F expected) {
  const DEVIATION_BIN* bins = estimator.bins();
  int checked = 0;
  for (int i = 0; i < estimator.n_computed(); i++) {
    if (!bins[i].has_result || bins[i].m > max_m) continue;
    const double want = expected(bins[i].m);
    EXPECT_NEAR(bins[i].sigma / want, 1.0, tol) << "m = " << bins[i].m;
    checked++;
  }
  return checked;
}

}  // namespace

TEST_F(SimHost, WhitePhaseRunMatchesTheClosedForms) {
  ASSERT_TRUE(start({{"Duration", std::to_string(POINTS)},
                     {"Sample Interval", "1"},
                     {"White Phase Sigma", "1e-9"},
                     {"Frequency Offset", "2e-11"},
                     {"Seed", "12345"}}));
  SOURCE& s = *first_plot();
  ASSERT_TRUE(wait_final(s));
  ASSERT_EQ(reap(s), STATE_COMPLETE);
  SOURCE_LOCK hold(s);
  ASSERT_EQ(s.P[0]->count, POINTS);
  s.run_deviation_steps();
  DEVIATION_TABLES& t = s.deviations;
  // The frequency offset is a phase ramp, which no second difference sees; ADEV sees it as a
  // constant that the white noise dominates for these values.
  EXPECT_GT(check_bins(*t.ADEV[0], 100, 0.02, [](int m) { return std::sqrt(3.0) * SIGMA_X / m; }), 5);
  EXPECT_GT(check_bins(*t.HDEV[0], 10, 0.03, [](int m) { return std::sqrt(10.0 / 3.0) * SIGMA_X / m; }), 3);
  EXPECT_GT(check_bins(*t.TDEV[0], 10, 0.03, [](int m) { return SIGMA_X / std::sqrt(static_cast<double>(m)); }), 3);
  const std::vector<double>& x = s.P[0]->x;
  const double mean_y = (x[POINTS - 1] - x[0]) / (POINTS - 1);
  EXPECT_NEAR(mean_y, Y0, 1e-13);
}

TEST_F(SimHost, SharedPartShowsInTheCrossDeviation) {
  ASSERT_TRUE(start({{"Duration", std::to_string(POINTS)},
                     {"Sample Interval", "1"},
                     {"Stability Channel Count", "2"},
                     {"Cross Stability Metrics", "True"},
                     {"White Phase Sigma", "1e-9"},
                     {"Shared Phase Sigma", "5e-10"},
                     {"Seed", "777"}}));
  SOURCE& s = *first_plot();
  EXPECT_EQ(count_loaded_sources(), 1);
  ASSERT_TRUE(wait_final(s));
  ASSERT_EQ(reap(s), STATE_COMPLETE);
  SOURCE_LOCK hold(s);
  ASSERT_EQ(s.n_records, 2);
  ASSERT_EQ(s.P[1]->count, POINTS);
  s.run_deviation_steps();
  ASSERT_FALSE(s.deviations.XADEV.empty());
  EXPECT_GT(check_bins(*s.deviations.XADEV[0], 10, 0.05, [](int m) { return std::sqrt(3.0) * 5e-10 / m; }), 3);
}
