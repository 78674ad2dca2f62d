// Closed forms and edge cases of the estimators and of their per-window tables.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <utility>
#include <vector>

#include "model/estimator_harness.h"

namespace {

DEVIATION_SETUP setup(int window, int density, int threshold = 1, int history = 1) {
  DEVIATION_SETUP s;
  s.trace_history = history;
  s.trace_window = window;
  s.bin_density = density;
  s.bin_threshold = threshold;
  return s;
}

}  // namespace

TEST(TauSequence, DensityCodesGiveTheirSequences) {
  const struct {
    int density;
    std::vector<int> first;
  } cases[] = {
      {0, {1, 2, 3, 4, 5}},
      {1, {1, 10, 100, 1000}},
      {2, {1, 2, 4, 8, 16}},
      {3, {1, 3, 10, 30, 100, 300}},
      {4, {1, 2, 4, 10, 20, 40, 100, 200}},
      {5, {1, 2, 5, 10, 20, 50, 100}},
      {10, {1, 2, 3, 9, 10, 20, 90, 100, 200}},
      {6, {1, 2, 3, 4, 6, 10, 14, 21, 31, 46, 68, 100}},
      {29, {1, 2, 21, 22, 24, 38, 40, 45, 55, 60, 70, 90, 100, 110, 220, 240, 400, 450, 600,
            700, 1000, 1100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.density);
    // Each listed value is followed by the next listed one, or by one in between when skipped.
    for (size_t i = 0; i + 1 < c.first.size(); ++i) {
      int m = c.first[i];
      while (m < c.first[i + 1]) m = BIN_ARRAY::next_m(c.density, m);
      EXPECT_EQ(m, c.first[i + 1]) << "after " << c.first[i];
    }
  }
  EXPECT_EQ(BIN_ARRAY::next_m(29, 9), 10);
  EXPECT_EQ(BIN_ARRAY::next_m(10, 9), 10);
  EXPECT_EQ(BIN_ARRAY::next_m(10, 3), 4);
  EXPECT_EQ(BIN_ARRAY::count_bins(29, 1000), 67);
  EXPECT_EQ(BIN_ARRAY::count_bins(29, 2), 1);
  EXPECT_EQ(BIN_ARRAY::count_bins(29, 1), 0);
  EXPECT_EQ(BIN_ARRAY::count_bins(29, 0), 0);
}

TEST(DeviationEstimators, ConstantFrequencyOffsetGivesZeroDeviations) {
  StreamedMeasurement run(200, setup(200, 2), 0);
  for (int i = 0; i < 200; ++i) run.add(i * 1e-9);
  DEVIATION_TABLES& t = run.tables;
  for (BIN_ARRAY* e : {static_cast<BIN_ARRAY*>(t.ADEV[0].get()), static_cast<BIN_ARRAY*>(t.HDEV[0].get()),
                       static_cast<BIN_ARRAY*>(t.MDEV[0].get()), static_cast<BIN_ARRAY*>(t.TDEV[0].get())}) {
    ASSERT_GT(e->n_computed(), 3);
    for (int b = 0; b < e->n_computed(); ++b) EXPECT_NEAR(e->bins()[b].sigma, 0, 1e-20);
  }
}

TEST(DeviationEstimators, AlternatingPhaseAndThreshold) {
  const double a = 2e-3;
  StreamedMeasurement run(20, setup(20, 2, 4), 0);
  for (int i = 0; i < 5; ++i) {
    run.add(i % 2 ? -a : a);
    const bool expect_result = i + 1 >= 6;  // the fourth term needs six points
    EXPECT_EQ(bin_at(*run.tables.ADEV[0], 1).has_value(), expect_result) << i;
  }
  run.add(-a);
  const auto bin = bin_at(*run.tables.ADEV[0], 1);
  ASSERT_TRUE(bin);
  EXPECT_EQ(bin->n, 4);
  EXPECT_NEAR(bin->sigma, 4 * a * std::sqrt(0.5), 1e-15);
}

TEST(DeviationEstimators, ConfidenceRuleKeepsSparseBinsOutOfTheExtremes) {
  // m = 100 with 150 terms (350 points): a result, but n / m < 2.
  for (bool trunc : {true, false}) {
    ScopedEstimatorSettings settings(true, trunc);
    StreamedMeasurement run(350, setup(350, 1), 0);
    for (int i = 0; i < 350; ++i) run.add(std::sin(i * 0.37) + (i % 7) * 0.1);
    BIN_ARRAY& adev = *run.tables.ADEV[0];
    const auto wide = bin_at(adev, 100);
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->n, 150);
    EXPECT_EQ(adev.n_computed(), 3);
    EXPECT_EQ(adev.n_shown(), trunc ? 2 : 3);
    double lo = 1e300, hi = -1e300;
    for (int m : {1, 10, 100}) {
      if (trunc && m == 100) continue;
      lo = std::min(lo, bin_at(adev, m)->sigma);
      hi = std::max(hi, bin_at(adev, m)->sigma);
    }
    EXPECT_EQ(adev.sigma_min(), lo);
    EXPECT_EQ(adev.sigma_max(), hi);
  }
}

TEST(DeviationEstimators, MtieOfARampAndOfAStep) {
  ScopedEstimatorSettings settings(false, true);
  StreamedMeasurement ramp(100, setup(100, 2), 0);
  for (int i = 0; i < 100; ++i) ramp.add(i * 3e-9);
  EXPECT_NEAR(bin_at(*ramp.tables.MTIE[0], 1)->sigma, 3e-9, 1e-20);
  EXPECT_NEAR(bin_at(*ramp.tables.MTIE[0], 8)->sigma, 24e-9, 1e-20);

  StreamedMeasurement step(100, setup(100, 2), 0);
  for (int i = 0; i < 100; ++i) step.add(i < 37 ? 0 : 5e-9);
  const DEVIATION_BIN* bins = step.tables.MTIE[0]->bins();
  ASSERT_EQ(step.tables.MTIE[0]->n_computed(), 7);
  for (int b = 0; b < 7; ++b) EXPECT_EQ(bins[b].sigma, 5e-9) << bins[b].m;
}

TEST(DeviationEstimators, LimitedMtieKeepsItsFirstResultsAndCountsTheWholeWindow) {
  ScopedEstimatorSettings settings(true, false);
  StreamedMeasurement run(12000, setup(12000, 4), 0);
  for (int i = 0; i < 12000; ++i) run.add(i < 11000 ? i * 1e-9 : 0);
  const std::optional<DEVIATION_BIN> b = bin_at(*run.tables.MTIE[0], 1);
  ASSERT_TRUE(b);
  EXPECT_NEAR(b->sigma, 1e-9, 1e-20);   // the drop after point 10000 is never seen
  EXPECT_EQ(b->n, 12000);
}

TEST(DeviationEstimators, MtieUsesAtMostTheOneTwoFourSequenceOutsideDevelopmentMode) {
  PHASE_RECORD record(1.0, 1000);
  EXPECT_EQ(MTIE_ARRAY(record, 0, 1000, 1.0, 29, false).n_bins(), 9);  // 1 2 4 10 ... 400
  EXPECT_EQ(MTIE_ARRAY(record, 0, 1000, 1.0, 29, true).n_bins(), 67);
  EXPECT_EQ(MTIE_ARRAY(record, 0, 1000, 1.0, 2, false).n_bins(), 10);
}

// Records whose extremes tie, leave the window at every point or never, or fall at random, fed
// into a sliding record in bursts, faster or slower than the estimator follows, a point or a
// block at a time, so that windows of wide bins reach back to the record's start, and in a longer
// window whose blocks follow one another across slides, longer than the narrow bins' blocks; the
// excursions must equal those of the windows taken one by one.
TEST(DeviationEstimators, MtieFollowsTiesRampsAndARecordSlidingAhead) {
  ScopedEstimatorSettings settings(false, false);
  std::mt19937 rng(7);
  std::vector<double> noise(4000);
  for (double& v : noise) v = std::round(std::normal_distribution<double>(0.0, 3.0)(rng));
  const std::function<double(int)> records[] = {
      [](int i) { return static_cast<double>((i * 7) % 5 / 2); },  // steps with ties
      [](int i) { return -0.5 * i; },                               // a falling ramp
      [](int i) { return 0.25 * i; },                               // a rising ramp
      [](int i) { return std::sin(0.37 * i) * (1 + i % 3); },
      [&](int i) { return noise[static_cast<size_t>(i)] + 0.02 * i; },  // ties on a drift
  };
  for (const auto& [window, feed] :
       {std::pair{60, 1}, std::pair{60, 7}, std::pair{60, 64}, std::pair{600, 100}, std::pair{600, 300}}) {
    for (const auto& value : records) {
      SCOPED_TRACE(testing::Message() << "window " << window << ", feed " << feed);
      PHASE_RECORD record(1.0, window);
      MTIE_ARRAY mtie(record, 0, window, 1.0, 29, true);
      // The windows as the estimator defines them: point j of the bin with tau multiple m spans
      // the record's points max(j - m, 0) to j; a bin takes the points of the record once m < P,
      // and goes on taking them after slides have left P short of it, counting them once m < P.
      std::vector<int> done(static_cast<size_t>(mtie.n_bins())), taken(done.size());
      std::vector<double> sigma(done.size());
      std::vector<bool> started(done.size());
      int pos = 0, i = 0;
      int64_t slides = 0;
      for (int round = 0; i < 3000; ++round) {
        const int burst = round % 100 < 30 ? round % 3 / 2 : static_cast<int>(rng() % (2 * feed + 3));
        for (int n = 0; n < burst; ++n) record.add_sample(value(i++), FullMode::slide, false);
        for (int c = static_cast<int>(rng() % 3); c > 0; --c) {
          for (; slides < record.slide_count; ++slides) {
            if (pos == 0) continue;
            --pos;
            for (int& n : done) n = std::max(n - 1, 0);
            for (int& n : taken) n = std::max(n - 1, 0);
          }
          pos += std::min(feed, std::min(record.count, window) - pos);
          mtie.add_samples(feed);
          for (size_t k = 0; k < done.size(); ++k) {
            const int m = mtie.bins()[k].m;
            if (m >= pos && !started[k]) break;
            started[k] = true;
            for (int j = taken[k]; j < pos; ++j) {
              const auto first = record.x.data() + std::max(j - m, 0);
              const auto [lo, hi] = std::minmax_element(first, record.x.data() + j + 1);
              sigma[k] = std::max(sigma[k], *hi - *lo);
            }
            taken[k] = pos;
            if (m < pos) done[k] = pos;
          }
        }
      }
      ASSERT_GT(record.slide_count, 2000);
      for (size_t k = 0; k < done.size(); ++k) {
        EXPECT_EQ(mtie.bins()[k].sigma, sigma[k]) << mtie.bins()[k].m;
        EXPECT_EQ(mtie.bins()[k].n, done[k]) << mtie.bins()[k].m;
      }
    }
  }
}

// Points taken a block at a time give what as many single points give: records ending on either
// side of the narrow bins' width, bin edges and the block's length, fed whole or while they slide
// ahead of the estimator, with and without the 10,000-point limit.
TEST(DeviationEstimators, MtieTakesABlockOfPointsAsItTakesThemOneByOne) {
  const auto value = [](int i) { return std::sin(0.37 * i) * (1 + i % 3) + 0.01 * (i * 7919 % 101); };
  const auto expect_same = [](MTIE_ARRAY& single, MTIE_ARRAY& block) {
    ASSERT_EQ(single.n_computed(), block.n_computed());
    ASSERT_EQ(single.pos(), block.pos());
    for (int k = 0; k < single.n_bins(); ++k) {
      const DEVIATION_BIN &a = single.bins()[k], &b = block.bins()[k];
      EXPECT_EQ(a.sigma, b.sigma) << a.m;
      EXPECT_EQ(a.n, b.n) << a.m;
      EXPECT_EQ(a.has_result, b.has_result) << a.m;
    }
  };
  for (const bool limited : {false, true}) {
    ScopedEstimatorSettings settings(limited, false);
    for (const int length : {14, 15, 16, 17, 30, 31, 32, 33, 41, 62, 63, 64, 65, 255, 256, 257, 271,
                             272, 287, 288, 319, 320, 513, 10001}) {
      for (const int step : {2, 15, 16, 63, 64, 256, 300, 20000}) {
        SCOPED_TRACE(testing::Message() << "limited " << limited << ", length " << length << ", block " << step);
        PHASE_RECORD whole(1.0, length);
        for (int i = 0; i < length; ++i) whole.add_sample(value(i), FullMode::refuse, false);
        MTIE_ARRAY single(whole, 0, length, 1.0, 29, true), block(whole, 0, length, 1.0, 29, true);
        while (single.add_sample()) {
        }
        while (block.add_samples(step)) {
        }
        expect_same(single, block);

        // A record that slides by up to one and a half blocks between blocks, 300 points past full.
        PHASE_RECORD sliding(1.0, length);
        MTIE_ARRAY live(sliding, 0, length, 1.0, 29, true), batch(sliding, 0, length, 1.0, 29, true);
        for (int i = 0, round = 0; i < length + 300; ++round) {
          for (int n = step * (round % 4) / 2 + round % 3; n > 0 && i < length + 300; --n) {
            sliding.add_sample(value(i++), FullMode::slide, false);
          }
          for (int n = 0; n < step; ++n) live.add_sample();
          batch.add_samples(step);
        }
        expect_same(live, batch);
      }
    }
  }
}

// A record that starts again with other values, taken point by point until where blocks of the
// first values had ended and then by blocks, gives what a new estimator of the new values gives.
TEST(DeviationEstimators, MtieForgetsTheFormerValuesOfARecordThatStartsAgain) {
  ScopedEstimatorSettings settings(false, false);
  const auto value = [](int i) { return std::sin(0.37 * i) * (1 + i % 3); };
  PHASE_RECORD record(1.0, 400);
  for (int i = 0; i < 400; ++i) record.add_sample(1e3 * (i % 2), FullMode::refuse, false);
  MTIE_ARRAY again(record, 0, 400, 1.0, 29, true);
  again.add_samples(128);
  record.init();
  again.add_sample();
  ASSERT_EQ(again.pos(), 0);
  for (int i = 0; i < 400; ++i) record.add_sample(value(i), FullMode::refuse, false);
  for (int n = 0; n < 128; ++n) again.add_sample();
  while (again.add_samples(64)) {
  }
  MTIE_ARRAY fresh(record, 0, 400, 1.0, 29, true);
  while (fresh.add_sample()) {
  }
  for (int k = 0; k < fresh.n_bins(); ++k) EXPECT_EQ(again.bins()[k].sigma, fresh.bins()[k].sigma) << fresh.bins()[k].m;
}

TEST(DeviationEstimators, CrossDeviationOfIdenticalRecordsIsTheAllanDeviation) {
  DEVIATION_SETUP s = setup(60, 0, 1);
  StreamedMeasurement run(60, s, 0, true);
  for (int i = 0; i < 60; ++i) {
    const double x = 1e-3 * std::sin(i * 1.3) + 1e-4 * i;
    run.add(x, x);
  }
  BIN_ARRAY& cross = *run.tables.XADEV[0];
  BIN_ARRAY& adev = *run.tables.ADEV[0];
  ASSERT_EQ(cross.n_computed(), adev.n_computed());
  for (int b = 0; b < adev.n_computed(); ++b) {
    EXPECT_NEAR(cross.bins()[b].sigma, adev.bins()[b].sigma, 1e-15);
  }
  EXPECT_EQ(run.tables.ADEV2[0]->n_computed(), adev.n_computed());
}

TEST(DeviationEstimators, RejectedCrossBinKeepsItsPlaceAndLaterBinsStay) {
  // A phase alternating +a, -a has second differences only at odd m: the cross values at even m
  // are 0 and rejected, the odd ones equal ADEV.
  const double a = 1e-3;
  StreamedMeasurement run(12, setup(12, 0), 0, true);
  for (int i = 0; i < 12; ++i) run.add(i % 2 ? -a : a, i % 2 ? -a : a);
  BIN_ARRAY& cross = *run.tables.XADEV[0];
  ASSERT_EQ(cross.n_computed(), 5);  // m = 1 to 5 have terms (2m < 12)
  const DEVIATION_BIN* bins = cross.bins();
  for (int b = 0; b < 5; ++b) {
    EXPECT_EQ(bins[b].m, b + 1);
    EXPECT_EQ(bins[b].has_result, bins[b].m % 2 == 1) << bins[b].m;
  }
  EXPECT_NEAR(bin_at(cross, 5)->sigma, bin_at(*run.tables.ADEV[0], 5)->sigma, 1e-15);
  EXPECT_EQ(cross.n_shown(), 2);  // m = 1 and 3; m = 5 has 2 terms, n / m < 2
}

TEST(DeviationEstimators, RefusedSamplesDoNotAdvanceTheEstimators) {
  // The intake steps the estimators after every sample, also after one the full record refused.
  ScopedEstimatorSettings settings(false, true);
  const DEVIATION_SETUP s = setup(40, 2);
  PHASE_RECORD record(1.0, 40);
  DEVIATION_TABLES streamed;
  ASSERT_TRUE(streamed.create(record, nullptr, false, s));
  for (int i = 0; i < 70; ++i) {
    EXPECT_EQ(record.add_sample(std::cos(i * 0.9), FullMode::refuse, false), i < 40);
    streamed.deviation_step(0);
  }
  EXPECT_EQ(streamed.ADEV[0]->slides(), 0);
  DEVIATION_TABLES refreshed;
  refresh(refreshed, record, s);
  BIN_ARRAY* pairs[][2] = {{streamed.ADEV[0].get(), refreshed.ADEV[0].get()},
                           {streamed.MDEV[0].get(), refreshed.MDEV[0].get()},
                           {streamed.MTIE[0].get(), refreshed.MTIE[0].get()}};
  for (auto& [a, b] : pairs) {
    ASSERT_EQ(a->n_computed(), b->n_computed());
    for (int i = 0; i < a->n_computed(); ++i) {
      EXPECT_EQ(a->bins()[i].n, b->bins()[i].n);
      EXPECT_EQ(a->bins()[i].sigma, b->bins()[i].sigma);
    }
  }
}

TEST(DeviationTables, WindowsTooShortForABinStillLoad) {
  for (int points : {0, 1, 2, 3}) {
    SCOPED_TRACE(points);
    PHASE_RECORD record(1.0, points);
    ASSERT_TRUE(record.valid);
    DEVIATION_TABLES tables;
    ASSERT_TRUE(tables.create(record, nullptr, false, setup(points, 29, 4)));
    EXPECT_EQ(tables.ADEV[0]->n_bins(), BIN_ARRAY::count_bins(29, points));
    for (int i = 0; i < points; ++i) {
      record.add_sample(i, FullMode::refuse, false);
      tables.deviation_step(0);
    }
    EXPECT_FALSE(tables.deviation_step(0));
    EXPECT_EQ(tables.ADEV[0]->n_computed(), 0);  // window 2: m = 1 never gets a term
    EXPECT_EQ(tables.MTIE[0]->n_computed(), tables.MTIE[0]->n_bins());
  }
}

TEST(DeviationTables, RefreshEndsAtTheStoredDataOfARecordNotFull) {
  PHASE_RECORD record(1.0, 100);
  for (int i = 0; i < 30; ++i) record.add_sample(std::sin(i), FullMode::refuse, false);
  DEVIATION_TABLES tables;
  ASSERT_TRUE(tables.create(record, nullptr, false, setup(50, 2, 1, 2)));
  int steps = 0;
  while (tables.deviation_step(0)) ASSERT_LT(++steps, 1000);
  EXPECT_EQ(tables.ADEV[0]->pos(), 30);
  EXPECT_EQ(tables.window_index, 0);
}

// A recompute that takes its steps several at a time, as the refresh thread does, fills every
// window as single steps do: records ending before, at and past the ends of one or three windows,
// with the single window sliding on, and stored data of a record not full.
TEST(DeviationTables, StepsTakenSeveralAtATimeFillTheWindowsAsSingleSteps) {
  for (const int history : {1, 3}) {
    for (const int points : {40, 99, 100, 101, 250, 300}) {
      for (const int count : {1, 7, 64, 1000}) {
        SCOPED_TRACE(testing::Message() << history << " windows, " << points << " points, " << count << " steps");
        DEVIATION_SETUP s = setup(100, 29, 1, history);
        s.dev_mode = true;
        PHASE_RECORD record(1.0, 300);
        for (int i = 0; i < points; ++i) record.add_sample(std::sin(0.7 * i) + (i % 11) * 0.1, FullMode::refuse, false);
        DEVIATION_TABLES single, several;
        ASSERT_TRUE(single.create(record, nullptr, false, s));
        ASSERT_TRUE(several.create(record, nullptr, false, s));
        int steps = 0;
        while (single.deviation_step(0)) ASSERT_LT(++steps, 1000);
        while (several.deviation_steps(0, count)) ASSERT_LT(++steps, 2000);
        EXPECT_EQ(single.window_index, several.window_index);
        for (int w = 0; w < history; ++w) {
          for (auto [a, b] : {std::pair<BIN_ARRAY*, BIN_ARRAY*>{single.MTIE[w].get(), several.MTIE[w].get()},
                              {single.ADEV[w].get(), several.ADEV[w].get()}}) {
            ASSERT_EQ(a->pos(), b->pos()) << w;
            ASSERT_EQ(a->n_computed(), b->n_computed()) << w;
            for (int k = 0; k < a->n_computed(); ++k) {
              EXPECT_EQ(a->bins()[k].sigma, b->bins()[k].sigma) << w << " " << a->bins()[k].m;
              EXPECT_EQ(a->bins()[k].n, b->bins()[k].n) << w << " " << a->bins()[k].m;
            }
          }
        }
      }
    }
  }
}
