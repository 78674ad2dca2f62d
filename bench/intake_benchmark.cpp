// Streams a 1,000,000-point phase record through every deviation estimator, one step per
// sample as the intake does, and reports samples per second.
// Arguments: bin density code, MTIE 10K limit (0 off: MTIE processes every point).

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "model/deviation_tables.h"
#include "model/estimator_settings.h"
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

void BM_StreamRecord(benchmark::State& state) {
  const int density = static_cast<int>(state.range(0));
  const bool saved_limit = INI_MTIE_10K;
  INI_MTIE_10K = state.range(1) != 0;
  const std::vector<double>& data = phase_data();
  DEVIATION_SETUP setup;
  setup.trace_window = kPoints;
  setup.bin_density = density;
  for (auto _ : state) {
    state.PauseTiming();
    auto record = std::make_unique<PHASE_RECORD>(1.0, kPoints);
    DEVIATION_TABLES tables;
    if (!tables.create(*record, nullptr, false, setup)) {
      state.SkipWithError("no memory for the estimators");
      break;
    }
    state.ResumeTiming();
    for (double x : data) {
      if (record->add_sample(x, FullMode::refuse, false)) tables.deviation_step(0);
    }
    tables.update_extents();
    benchmark::DoNotOptimize(tables.ADEV[0]->sigma_max());
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
  INI_MTIE_10K = saved_limit;
}

}  // namespace

BENCHMARK(BM_StreamRecord)
    ->ArgNames({"density", "mtie10k"})
    ->Args({29, 0})
    ->Args({29, 1})
    ->Args({4, 0})
    ->Args({4, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

namespace {

// The same record streamed through a measurement slot's phase intake, set up from its
// attributes as a user's measurement is, with the estimator settings at their defaults.
void BM_StreamSlotIntake(benchmark::State& state) {
  const std::vector<double>& data = phase_data();
  const std::string points = std::to_string(kPoints);
  for (auto _ : state) {
    state.PauseTiming();
    auto slot = std::make_unique<SOURCE>();
    slot->attributes.adddbl("Sample Interval", nullptr, "1");
    slot->attributes.addnum("Trace History", nullptr, "1");
    slot->attributes.adddbl("Duration", nullptr, points.c_str());
    slot->attributes.addnum("Duration Type", nullptr, "0");
    slot->apply_attributes(true);
    slot->n_records = 1;
    if (!slot->create_phase_records() || !slot->create_deviation_arrays()) {
      state.SkipWithError("no memory for the record or the estimators");
      break;
    }
    state.ResumeTiming();
    {
      SOURCE_LOCK hold(*slot);
      for (double x : data) slot->add_phase(x);
      slot->update_extents();
    }
    benchmark::DoNotOptimize(slot->deviations.ADEV[0]->sigma_max());
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

}  // namespace

BENCHMARK(BM_StreamSlotIntake)->Unit(benchmark::kMillisecond)->Iterations(3);
