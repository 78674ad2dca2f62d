// MTIE over a whole record at the 1-2-4 bin density, with the 10,000-point limit off: every point
// of the window steps every bin once. Three records: white phase noise on a random walk; the same
// on a frequency offset (a phase ramp); and a time-interval counter's readings of white noise, in
// steps of its resolution, whose window extremes repeat and keep leaving. Arguments: the record
// (0 the noise, 1 the ramp, 2 the counter), its points, and how many points the estimator takes
// at a time (1 as live intake feeds it, 64 as a recompute of a stored record does). The same
// records run through the former algorithm, fed a point at a time, which rescans the window when
// an extreme has left it as an opposite extreme arrives, as the baseline. Each iteration runs the
// present and the former algorithm alternately kRounds times over the whole record, each run timed
// as the thread's processor time; ratio_to_rescan is the former's fastest run over the present's
// fastest, and points_per_second the present's fastest rate. The reported time is the present's
// fastest run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <random>

#include "thread_time.h"

#include "model/estimator_settings.h"
#include "model/mtie.h"
#include "model/phase_record.h"

namespace {

std::unique_ptr<PHASE_RECORD> record(int kind, int points) {
  auto r = std::make_unique<PHASE_RECORD>(1.0, points);
  std::mt19937_64 rng(12345);
  std::normal_distribution<double> noise(0.0, 1e-11);
  double walk = 0;
  for (int i = 0; i < points; ++i) {
    walk += noise(rng) * 0.1;
    const double v = kind == 2 ? 1e-11 * std::round(noise(rng) / 1e-11) : walk + noise(rng) + (kind == 1 ? 1e-11 * i : 0);
    r->add_sample(v, FullMode::refuse, false);
  }
  return r;
}

// The former algorithm, on a record that does not slide: the window extremes by index, rescanned
// only when one has left the window at the moment a new opposite extreme arrives.
class RESCAN_MTIE : public BIN_ARRAY {
 public:
  explicit RESCAN_MTIE(const PHASE_RECORD& rec)
      : BIN_ARRAY(rec, nullptr, 0, rec.capacity, 1.0, 4, 1), state_(bins_.size()) {}

 protected:
  void compute(int P) override {
    const double* x = this->x();
    for (size_t k = 0; k < bins_.size(); ++k) {
      DEVIATION_BIN& b = bins_[k];
      STATE& e = state_[k];
      const int m = b.m;
      if (m >= P) break;
      if (!b.started) {
        b.started = true;
        e.v_max = -DBL_MAX;
        e.v_min = DBL_MAX;
      }
      for (int j = b.n; j < P; ++j) {
        const double f = x[j];
        const int s = std::max(j - m, 0);
        if (f >= e.v_max) {
          e.i_max = j;
          e.v_max = f;
          if (e.i_min < s) {
            e.i_min = s;
            if (e.fell >= s) {
              for (int i = s + 1; i <= j; ++i) {
                if (x[i] <= x[e.i_min]) e.i_min = i;
              }
            }
            e.v_min = x[e.i_min];
          }
        }
        if (f <= e.v_min) {
          e.i_min = j;
          e.v_min = f;
          if (e.i_max < s) {
            e.i_max = s;
            if (e.rose >= s) {
              for (int i = s + 1; i <= j; ++i) {
                if (x[i] >= x[e.i_max]) e.i_max = i;
              }
            }
            e.v_max = x[e.i_max];
          }
        }
        if (j > 0) {
          if (f > x[j - 1]) e.rose = j;
          if (f < x[j - 1]) e.fell = j;
        }
        b.sigma = std::max(b.sigma, e.v_max - e.v_min);
      }
      b.n = P;
    }
  }
  bool result(DEVIATION_BIN& b) const override { return b.started; }

 private:
  struct STATE {
    int rose = 0, fell = 0, i_max = 0, i_min = 0;
    double v_max = 0, v_min = 0;
  };
  std::vector<STATE> state_;
};

// Runs of each algorithm per iteration, taken alternately; the fastest of each counts.
constexpr int kRounds = 5;

// Processor seconds of the calling thread to run the whole record through the estimator, `block`
// points at a time; the results must agree bin by bin.
template <class ESTIMATOR>
double run(ESTIMATOR& mtie, int block, std::vector<double>& sigmas) {
  const double t0 = thread_seconds();
  while (mtie.add_samples(block)) {
  }
  const DEVIATION_BIN* bins = mtie.bins();
  const double seconds = thread_seconds() - t0;
  sigmas.clear();
  for (int i = 0; i < mtie.n_bins(); ++i) sigmas.push_back(bins[i].sigma);
  return seconds;
}

void BM_Mtie(benchmark::State& state) {
  const int points = static_cast<int>(state.range(1));
  const std::unique_ptr<PHASE_RECORD> r = record(static_cast<int>(state.range(0)), points);
  const bool limited = INI_MTIE_10K;
  INI_MTIE_10K = false;
  std::vector<double> present, former;
  double fastest = HUGE_VAL, baseline = HUGE_VAL;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      MTIE_ARRAY mtie(*r, 0, points, 1.0, 4, false);
      fastest = std::min(fastest, run(mtie, static_cast<int>(state.range(2)), present));
      RESCAN_MTIE rescan(*r);
      baseline = std::min(baseline, run(rescan, 1, former));
      if (present != former) state.SkipWithError("the former algorithm's MTIE differs");
    }
    state.SetIterationTime(fastest);
  }
  INI_MTIE_10K = limited;
  state.counters["points_per_second"] = points / fastest;
  state.counters["ratio_to_rescan"] = baseline / fastest;
}
// The former algorithm's rescans make the counter's record quadratic: it stays at the shorter length.
BENCHMARK(BM_Mtie)
    ->ArgsProduct({{0, 1}, {557'000, 5'000'000}, {1, 64, 4096}})
    ->ArgsProduct({{2}, {557'000}, {1, 64, 4096}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

}  // namespace
