// Numbers of simulated runs against closed forms: white phase noise of sigma x gives
// ADEV sqrt(3) sigma_x / tau, HDEV sqrt(10/3) sigma_x / tau and TDEV sigma_x / sqrt(m); the
// frequency offset comes back as the mean fractional frequency; a part shared by two channels
// comes back in the cross ADEV.
#include <cmath>

#include <filesystem>

#include "model/vxm_loader.h"
#include "sim_harness.h"

namespace {

constexpr double SIGMA_X = 1e-9;
constexpr double Y0 = 2e-11;
constexpr int POINTS = 100000;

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
  const SAMPLES& x = s.P[0]->x;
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

TEST_F(SimHost, SavedRunReopensWithTheSameDeviations) {
  ASSERT_TRUE(start({{"Duration", "20000"}, {"Sample Interval", "1"}, {"Seed", "99"}}));
  SOURCE& run = *first_plot();
  ASSERT_TRUE(wait_final(run));
  ASSERT_EQ(reap(run), STATE_COMPLETE);
  const std::string path = (std::filesystem::temp_directory_path() / "vxl_sim_run.vxm").string();
  ASSERT_TRUE(run.save_vxm(path.c_str(), {.quiet = true}));
  SOURCE* loaded = nullptr;
  ASSERT_TRUE(start_vxm_loader(path.c_str(), false, &loaded));
  ASSERT_TRUE(wait_final(*loaded));
  ASSERT_EQ(loaded->stop_thread(), STATE_COMPLETE);
  {
    SOURCE_LOCK hold_run(run);
    run.run_deviation_steps();
  }
  auto same = [](BIN_ARRAY& a, BIN_ARRAY& b) {
    ASSERT_EQ(a.n_computed(), b.n_computed());
    const DEVIATION_BIN* x = a.bins();
    const DEVIATION_BIN* y = b.bins();
    for (int i = 0; i < a.n_computed(); i++) {
      EXPECT_EQ(x[i].n, y[i].n) << "m = " << x[i].m;
      EXPECT_NEAR(x[i].sigma, y[i].sigma, 1e-12 * std::fabs(x[i].sigma)) << "m = " << x[i].m;
    }
  };
  same(*run.deviations.ADEV[0], *loaded->deviations.ADEV[0]);
  same(*run.deviations.MDEV[0], *loaded->deviations.MDEV[0]);
  same(*run.deviations.HDEV[0], *loaded->deviations.HDEV[0]);
  same(*run.deviations.TDEV[0], *loaded->deviations.TDEV[0]);
  std::filesystem::remove(path);
}

TEST_F(SimHost, NoiseRunLandsItsStageFloorAndSpur) {
  ASSERT_TRUE(start({{"Noise Run", "True"}, {"Noise Level", "-100"}, {"Noise Floor", "-150"},
                     {"Spur Level", "-80"}, {"Spur Offset", "1500"}}));
  SOURCE& s = *first_plot();
  ASSERT_TRUE(wait_final(s));
  ASSERT_EQ(reap(s), STATE_COMPLETE);
  SOURCE_LOCK hold(s);
  ASSERT_EQ(s.FPN.n_stages, 1);
  const double* pn = s.FPN.column(0, VXL_FPN_PN);
  const std::vector<double>& f = s.FPN.offsets[0];
  ASSERT_NE(pn, nullptr);
  // One-sided bins: every one of them is shown.
  int first = -1;
  int shown = 0;
  ASSERT_TRUE(s.PN_stage_visible_range(0, &first, &shown, nullptr, true));
  EXPECT_EQ(f[first], 1000);
  EXPECT_EQ(f[first + shown - 1], 10000);
  // The flat stage integrated over 1 to 10 kHz: 10 log10(9000 Hz x 1e-10) = -60.46 dBc, and
  // an RMS phase of sqrt(2 x 9e-7) = sqrt(1.8e-6) rad.
  double power = 0;
  for (size_t i = 1; i < f.size(); i++) power += 0.5 * (std::pow(10, pn[i] / 10) + std::pow(10, pn[i - 1] / 10)) * (f[i] - f[i - 1]);
  EXPECT_NEAR(10 * std::log10(power), -60.46, 0.005);
  EXPECT_NEAR(std::sqrt(2 * power), std::sqrt(1.8e-6), 1e-6);
  EXPECT_EQ(s.PN_floor.count, 2);
  EXPECT_EQ(s.PN_floor.level_dBc[0], -150);
  EXPECT_EQ(s.PN_spurs.count, 1);
  EXPECT_EQ(s.PN_spurs.level_dBc[0], -80);
  EXPECT_EQ(s.PN_spurs.offset_Hz[0], 1500);
  EXPECT_STREQ(s.PN_spurs.label[0], "1.5kHz") << "labelled with its unit, as an instrument labels its spurs";
}
