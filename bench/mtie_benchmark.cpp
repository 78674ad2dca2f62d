// MTIE over a whole 5,000,000-point record at the 1-2-4 bin density, with the 10,000-point limit
// off: every point of the window steps every bin once. Three records: white phase noise on a random
// walk; the same on a frequency offset (a phase ramp); and a time-interval counter's readings of
// white noise, in steps of its resolution, whose window extremes repeat and keep leaving.
// Argument: 0 the noise, 1 the ramp, 2 the counter. Counter: points_per_second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

#include "model/estimator_settings.h"
#include "model/mtie.h"
#include "model/phase_record.h"

namespace {

constexpr int kPoints = 5'000'000;

std::unique_ptr<PHASE_RECORD> record(int kind) {
  auto r = std::make_unique<PHASE_RECORD>(1.0, kPoints);
  std::mt19937_64 rng(12345);
  std::normal_distribution<double> noise(0.0, 1e-11);
  double walk = 0;
  for (int i = 0; i < kPoints; ++i) {
    walk += noise(rng) * 0.1;
    const double v = kind == 2 ? 1e-11 * std::round(noise(rng) / 1e-11) : walk + noise(rng) + (kind == 1 ? 1e-11 * i : 0);
    r->add_sample(v, FullMode::refuse, false);
  }
  return r;
}

void BM_Mtie(benchmark::State& state) {
  const std::unique_ptr<PHASE_RECORD> r = record(static_cast<int>(state.range(0)));
  const bool limited = INI_MTIE_10K;
  INI_MTIE_10K = false;
  for (auto _ : state) {
    MTIE_ARRAY mtie(*r, 0, kPoints, 1.0, 4, false);
    while (mtie.add_sample()) {
    }
    benchmark::DoNotOptimize(mtie.bins());
  }
  INI_MTIE_10K = limited;
  state.counters["points_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kPoints, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Mtie)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
