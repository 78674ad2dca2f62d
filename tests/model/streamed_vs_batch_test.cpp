// Streamed estimators against a plain batch computation of the same statistics, over random
// phase data, for several windows (sliding and rotating ones included) and density codes, for
// single records and for cross plots (cross ADEV of the two records and ADEV of the second).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "model/estimator_harness.h"

namespace {

enum class Kind { adev, xadev, hdev, mdev, tdev, mtie };

struct Expected {
  double sigma;
  int64_t terms;  // every term seen, slid-out ones included
};

// Textbook sums over all of `x`; only multiples whose span fits in `window` points have terms,
// and a result needs `threshold` terms within the window. The cross ADEV multiplies the second
// differences of `x` and `x2` and keeps only results strictly between 1e-20 and 1.
std::map<int, Expected> batch(Kind kind, const std::vector<double>& x, int window, int density,
                              int threshold, double tau0, const std::vector<double>& x2 = {}) {
  std::map<int, Expected> out;
  const int N = static_cast<int>(x.size());
  const int held = std::min(N, window);
  for (int m = 1; m < window; m = BIN_ARRAY::next_m(density, m)) {
    double sum = 0;
    int64_t terms = 0;
    const double tau = m * tau0;
    switch (kind) {
      case Kind::adev:
        if (2 * m + 1 > window) continue;
        for (int j = 0; j + 2 * m < N; ++j, ++terms) {
          const double d = x[j + 2 * m] - 2 * x[j + m] + x[j];
          sum += d * d;
        }
        if (held - 2 * m >= threshold) out[m] = {std::sqrt(sum / (2.0 * terms)) / tau, terms};
        break;
      case Kind::xadev: {
        if (2 * m + 1 > window) continue;
        for (int j = 0; j + 2 * m < N; ++j, ++terms) {
          sum += (x[j + 2 * m] - 2 * x[j + m] + x[j]) * (x2[j + 2 * m] - 2 * x2[j + m] + x2[j]);
        }
        const double sigma = std::sqrt(std::fabs(sum) / (2.0 * terms)) / tau;
        if (held - 2 * m >= threshold && sigma > 1e-20 && sigma < 1) out[m] = {sigma, terms};
        break;
      }
      case Kind::hdev:
        if (3 * m + 1 > window) continue;
        for (int j = 0; j + 3 * m < N; ++j, ++terms) {
          const double d = x[j + 3 * m] - 3 * x[j + 2 * m] + 3 * x[j + m] - x[j];
          sum += d * d;
        }
        if (held - 3 * m >= threshold) out[m] = {std::sqrt(sum / (6.0 * terms)) / tau, terms};
        break;
      case Kind::mdev:
      case Kind::tdev:
        if (3 * m > window) continue;
        for (int j = 0; j + 3 * m <= N; ++j, ++terms) {
          double inner = 0;
          for (int i = j; i < j + m; ++i) inner += x[i + 2 * m] - 2 * x[i + m] + x[i];
          sum += inner * inner;
        }
        if (held - 3 * m + 1 >= threshold) {
          const double mdev = std::sqrt(sum / (2.0 * terms)) / (m * tau);
          out[m] = {kind == Kind::mdev ? mdev : mdev * tau / std::sqrt(3.0), terms};
        }
        break;
      case Kind::mtie: {
        double worst = 0;
        bool any = false;
        for (int j = 0; j + m < N; ++j) {
          const auto [lo, hi] = std::minmax_element(x.begin() + j, x.begin() + j + m + 1);
          worst = std::max(worst, *hi - *lo);
          any = true;
        }
        if (any) out[m] = {worst, 0};
        break;
      }
    }
  }
  return out;
}

void expect_matches(BIN_ARRAY& streamed, const std::map<int, Expected>& expected, Kind kind,
                    const char* name) {
  SCOPED_TRACE(name);
  std::map<int, Expected> got;
  const DEVIATION_BIN* bins = streamed.bins();
  for (int i = 0; i < streamed.n_bins(); ++i) {
    EXPECT_GE(bins[i].n, 0) << "m " << bins[i].m;
    if (i < streamed.n_computed() && bins[i].has_result) {
      got[bins[i].m] = {bins[i].sigma, static_cast<int64_t>(bins[i].n + streamed.slides())};
    }
  }
  ASSERT_EQ(got.size(), expected.size());
  for (const auto& [m, e] : expected) {
    ASSERT_TRUE(got.count(m)) << "m " << m;
    EXPECT_NEAR(got[m].sigma, e.sigma, 1e-9 * e.sigma + 1e-300) << "m " << m;
    if (kind != Kind::mtie) {
      EXPECT_EQ(got[m].terms, e.terms) << "m " << m;
    }
  }
}

// Every estimator of window w against the batch over `seen`, the points that window took of the
// first record, and for cross plots `seen2`, those of the second.
void expect_window_matches(DEVIATION_TABLES& t, int w, const std::vector<double>& seen,
                           const DEVIATION_SETUP& s, const std::vector<double>& seen2 = {}) {
  SCOPED_TRACE("window " + std::to_string(w));
  const int mtie_density = std::min(s.bin_density, 4);
  const std::vector<double> mtie_seen(
      seen.begin(),
      seen.begin() + (INI_MTIE_10K ? std::min<size_t>(seen.size(), MTIE_LIMITED_POINTS)
                                   : seen.size()));
  const size_t i = static_cast<size_t>(w);
  const int W = s.trace_window, d = s.bin_density, th = s.bin_threshold;
  expect_matches(*t.ADEV[i], batch(Kind::adev, seen, W, d, th, s.tau0), Kind::adev, "ADEV");
  expect_matches(*t.HDEV[i], batch(Kind::hdev, seen, W, d, th, s.tau0), Kind::hdev, "HDEV");
  expect_matches(*t.MDEV[i], batch(Kind::mdev, seen, W, d, th, s.tau0), Kind::mdev, "MDEV");
  expect_matches(*t.TDEV[i], batch(Kind::tdev, seen, W, d, th, s.tau0), Kind::tdev, "TDEV");
  expect_matches(*t.MTIE[i], batch(Kind::mtie, mtie_seen, W, mtie_density, 1, s.tau0),
                 Kind::mtie, "MTIE");
  ASSERT_EQ(t.XADEV.empty(), seen2.empty());
  if (seen2.empty()) return;
  expect_matches(*t.XADEV[i], batch(Kind::xadev, seen, W, d, th, s.tau0, seen2), Kind::xadev,
                 "XADEV");
  expect_matches(*t.ADEV2[i], batch(Kind::adev, seen2, W, d, th, s.tau0), Kind::adev, "ADEV2");
}

std::vector<double> random_phase(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> x(static_cast<size_t>(n));
  double walk = 0;
  for (double& v : x) {
    walk += 0.2 * u(rng);
    v = walk + u(rng);
  }
  return x;
}

// Two records that share a reference: a common random phase (in ms, so that the cross
// deviations stay below 1) plus independent white noise on each.
std::pair<std::vector<double>, std::vector<double>> cross_phase(int n, unsigned seed) {
  std::vector<double> x = random_phase(n, seed);
  std::vector<double> x2 = x;
  std::mt19937 rng(seed + 1000);
  std::uniform_real_distribution<double> u(-0.5, 0.5);
  for (size_t i = 0; i < x.size(); ++i) {
    x2[i] = 1e-3 * (x[i] + u(rng));
    x[i] = 1e-3 * (x[i] + u(rng));
  }
  return {x, x2};
}

struct Case {
  int history, window, stop_condition, samples;
};

}  // namespace

TEST(StreamedVsBatch, EveryWindowAndDensityMatchesTheBatchSums) {
  ScopedEstimatorSettings settings(true, true);
  const Case cases[] = {
      {1, 90, 0, 90},    // one window, exactly filled
      {1, 90, 0, 140},   // full record refusing the rest
      {1, 64, 1, 300},   // sliding window
      {1, 30, 1, 200},   // sliding window where some bins span more than the window
      {3, 40, 0, 120},   // three windows filled in turn
      {2, 50, 1, 130},   // rotating windows: the record starts again and window 0 refills
  };
  for (int density : {0, 2, 4, 6, 29}) {
    for (bool cross : {false, true}) {
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(cross ? "cross, " : "") + "density " + std::to_string(density) +
                     ", history " + std::to_string(c.history) + ", window " +
                     std::to_string(c.window) + ", stop " + std::to_string(c.stop_condition) +
                     ", samples " + std::to_string(c.samples));
        DEVIATION_SETUP s;
        s.trace_history = c.history;
        s.trace_window = c.window;
        s.tau0 = 0.5;
        s.bin_density = density;
        s.bin_threshold = 2;
        const unsigned seed = 7u + static_cast<unsigned>(density);
        const auto [x, x2] =
            cross ? cross_phase(c.samples, seed)
                  : std::pair<std::vector<double>, std::vector<double>>{random_phase(c.samples, seed), {}};
        StreamedMeasurement run(c.history * c.window, s, c.stop_condition, cross);
        for (size_t i = 0; i < x.size(); ++i) run.add(x[i], cross ? x2[i] : 0);

        // The points of [from, to) of each record.
        auto expect_window = [&](int w, size_t from, size_t to) {
          const std::vector<double> seen2 =
              cross ? std::vector<double>(x2.begin() + from, x2.begin() + to) : std::vector<double>{};
          expect_window_matches(run.tables, w, {x.begin() + from, x.begin() + to}, s, seen2);
        };
        const int capacity = c.history * c.window;
        if (c.history == 1) {
          // A sliding window accumulates everything it saw; a refusing one keeps the first points.
          expect_window(0, 0, c.stop_condition == 0 ? std::min<size_t>(x.size(), capacity) : x.size());
        } else {
          const int full_rounds = c.stop_condition == 0 ? 0 : (c.samples - 1) / capacity;
          const int base = full_rounds * capacity;
          for (int w = 0; w < c.history; ++w) {
            // Windows refilled after the record started again hold the new points; the others
            // still hold the previous round's.
            const int start = w * c.window;
            const int from = base + start < c.samples ? base + start : base - capacity + start;
            const int to = std::min(from + c.window, c.samples);
            if (from < 0 || from >= to) continue;
            expect_window(w, from, to);
          }
        }
      }
    }
  }
}

TEST(StreamedVsBatch, RefreshOfAStoredRecordGivesTheStreamedBins) {
  ScopedEstimatorSettings settings(true, false);
  for (int density : {2, 29}) {
    DEVIATION_SETUP s;
    s.trace_history = 2;
    s.trace_window = 150;
    s.bin_density = density;
    s.bin_threshold = 1;
    StreamedMeasurement run(300, s, 0);
    run.add_all(random_phase(300, 3));
    DEVIATION_TABLES refreshed;
    refresh(refreshed, run.record, s);
    for (int w = 0; w < 2; ++w) {
      const size_t i = static_cast<size_t>(w);
      BIN_ARRAY* pairs[][2] = {{run.tables.ADEV[i].get(), refreshed.ADEV[i].get()},
                               {run.tables.HDEV[i].get(), refreshed.HDEV[i].get()},
                               {run.tables.MDEV[i].get(), refreshed.MDEV[i].get()},
                               {run.tables.TDEV[i].get(), refreshed.TDEV[i].get()},
                               {run.tables.MTIE[i].get(), refreshed.MTIE[i].get()}};
      for (auto& [streamed, recomputed] : pairs) {
        ASSERT_EQ(streamed->n_computed(), recomputed->n_computed());
        ASSERT_GT(streamed->n_computed(), 0);
        for (int b = 0; b < streamed->n_computed(); ++b) {
          EXPECT_EQ(streamed->bins()[b].m, recomputed->bins()[b].m);
          EXPECT_EQ(streamed->bins()[b].n, recomputed->bins()[b].n);
          EXPECT_EQ(streamed->bins()[b].sigma, recomputed->bins()[b].sigma);
        }
      }
    }
  }
}

TEST(StreamedVsBatch, RefreshOfASlidRecordCoversWhatItStillHolds) {
  ScopedEstimatorSettings settings(true, true);
  DEVIATION_SETUP s;
  s.trace_window = 80;
  s.bin_density = 29;
  s.bin_threshold = 1;
  const std::vector<double> x = random_phase(250, 11);
  StreamedMeasurement run(80, s, 1);
  run.add_all(x);
  DEVIATION_TABLES refreshed;
  refresh(refreshed, run.record, s);
  expect_window_matches(refreshed, 0, {x.end() - 80, x.end()}, s);
}

TEST(StreamedVsBatch, MtieKeepsTheFirstTenThousandPointsWhenLimited) {
  const std::vector<double> x = random_phase(15000, 5);
  DEVIATION_SETUP s;
  s.trace_window = 15000;
  s.bin_density = 4;
  s.bin_threshold = 1;
  for (bool limited : {true, false}) {
    SCOPED_TRACE(limited ? "limited" : "unlimited");
    ScopedEstimatorSettings settings(limited, true);
    StreamedMeasurement run(15000, s, 0);
    run.add_all(x);
    EXPECT_GT(run.tables.MTIE[0]->n_computed(), 0);
    EXPECT_GT(run.tables.MTIE[0]->n_shown(), 0);
    const std::vector<double> seen(x.begin(), x.begin() + (limited ? 10000 : 15000));
    expect_matches(*run.tables.MTIE[0], batch(Kind::mtie, seen, 15000, 4, 1, 1.0), Kind::mtie,
                   "MTIE");
  }
}
