// The published results of the 1000-point and 10-point test sets.

#include <gtest/gtest.h>

#include <cstdint>

#include "model/estimator_harness.h"

namespace {

struct Published {
  int m;
  double adev, mdev, hdev, tdev;
};

void expect_published(const std::vector<double>& phase, int density,
                      const std::vector<Published>& rows, double tolerance) {
  ScopedEstimatorSettings settings(false, true);
  DEVIATION_SETUP setup;
  setup.trace_window = static_cast<int>(phase.size());
  setup.bin_density = density;
  setup.bin_threshold = 1;
  StreamedMeasurement run(setup.trace_window, setup, 0);
  run.add_all(phase);
  DEVIATION_TABLES& t = run.tables;
  for (const Published& p : rows) {
    SCOPED_TRACE(p.m);
    const auto adev = bin_at(*t.ADEV[0], p.m);
    const auto mdev = bin_at(*t.MDEV[0], p.m);
    const auto hdev = bin_at(*t.HDEV[0], p.m);
    const auto tdev = bin_at(*t.TDEV[0], p.m);
    ASSERT_TRUE(adev && mdev && hdev && tdev);
    EXPECT_NEAR(adev->sigma / p.adev, 1, tolerance);
    EXPECT_NEAR(mdev->sigma / p.mdev, 1, tolerance);
    EXPECT_NEAR(hdev->sigma / p.hdev, 1, tolerance);
    EXPECT_NEAR(tdev->sigma / p.tdev, 1, tolerance);
  }
}

}  // namespace

TEST(NbsTestSets, ThousandPointFrequencySet) {
  // Frequency data from the linear congruential generator, integrated to phase.
  std::vector<double> phase{0.0};
  int64_t n = 1234567890;
  for (int i = 0; i < 1000; ++i) {
    phase.push_back(phase.back() + static_cast<double>(n) / 2147483647.0);
    n = (16807 * n) % 2147483647;
  }
  expect_published(phase, 1,
                   {{1, 2.922319e-01, 2.922319e-01, 2.943883e-01, 1.687202e-01},
                    {10, 9.159953e-02, 6.172376e-02, 9.581083e-02, 3.563623e-01},
                    {100, 3.241343e-02, 2.170921e-02, 3.237638e-02, 1.253382e+00}},
                   2e-6);
}

TEST(NbsTestSets, TenPointPhaseSet) {
  const std::vector<double> phase{0,          103.11111, 123.22222, 157.33333, 166.44444,
                                  48.55555,   -96.33333, -2.22222,  111.88889, 0};
  expect_published(phase, 2,
                   {{1, 91.22945, 91.22945, 70.80607, 52.67135},
                    {2, 85.95287, 74.78849, 85.61487, 86.35831}},
                   2e-6);
}
