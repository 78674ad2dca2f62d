// Streams a 1,000,000-point phase record through one measurement slot's phase intake, set up
// from its attributes as a user's measurement is (estimator settings at their defaults, outside
// development mode), so every sample steps ADEV, MDEV, HDEV, TDEV and MTIE once.
// Argument: the bin density code (29 the default, 4 the 1-2-4 sequence).
// Counters: samples_per_second, and allocs_per_sample (operator new calls during the intake).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "model/source.h"

namespace {

constexpr int kPoints = 1'000'000;

// White phase noise on a random walk, in seconds.
const std::vector<double>& phase_data() {
  static const std::vector<double> data = [] {
    std::mt19937_64 rng(12345);
    std::normal_distribution<double> noise(0.0, 1e-11);
    std::vector<double> x(kPoints);
    double walk = 0;
    for (double& v : x) {
      walk += noise(rng) * 0.1;
      v = walk + noise(rng);
    }
    return x;
  }();
  return data;
}

void BM_SlotIntake(benchmark::State& state) {
  const std::vector<double>& data = phase_data();
  const std::string points = std::to_string(kPoints);
  const std::string density = std::to_string(state.range(0));
  long intake_allocations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto slot = std::make_unique<SOURCE>();
    slot->attributes.adddbl("Sample Interval", nullptr, "1");
    slot->attributes.adddbl("Duration", nullptr, points.c_str());
    slot->attributes.addnum("Duration Type", nullptr, "0");
    slot->attributes.addnum("Bin Density", nullptr, density.c_str());
    slot->apply_attributes(true);
    slot->n_records = 1;
    if (!slot->create_phase_records() || !slot->create_deviation_arrays()) {
      state.SkipWithError("no memory for the record or the estimators");
      break;
    }
    const long before = allocations.load();
    state.ResumeTiming();
    {
      SOURCE_LOCK hold(*slot);
      for (double x : data) slot->add_phase(x);
    }
    state.PauseTiming();
    intake_allocations += allocations.load() - before;
    slot->update_extents();
    benchmark::DoNotOptimize(slot->deviations.ADEV[0]->sigma_max());
    state.ResumeTiming();
  }
  const double samples = static_cast<double>(state.iterations()) * kPoints;
  state.counters["samples_per_second"] = benchmark::Counter(samples, benchmark::Counter::kIsRate);
  state.counters["allocs_per_sample"] = static_cast<double>(intake_allocations) / samples;
}

}  // namespace

BENCHMARK(BM_SlotIntake)->ArgName("density")->Arg(29)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(3);
