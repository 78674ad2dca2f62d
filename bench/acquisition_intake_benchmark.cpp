// Streams a 1,000,000-point phase record into a run's plot through the service a plug-in calls,
// VX_process_acquired_phase_diff_sample: one channel, and a cross run of two channels into one
// plot with two records. Compare samples_per_second with intake_benchmark's at the same density.
// Arguments: the bin density code, and 1 for the cross run.
// Counters: samples_per_second (per channel sample), allocs_per_sample.

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "core/kv_store.h"
#include "model/host/acquisition_request.h"
#include "model/host/run_services.h"
#include "model/host/sample_services.h"
#include "model/host/setup_services.h"
#include "model/host/store_view.h"

namespace {

constexpr int kPoints = 1'000'000;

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

unsigned idle(void*) { return 0; }

void BM_ServiceIntake(benchmark::State& state) {
  const std::vector<double>& data = phase_data();
  const bool cross = state.range(1) != 0;
  const int channels = cross ? 2 : 1;
  KVSTORE<KVAL> options;
  options.adddbl("Sample Interval", nullptr, "1");
  options.adddbl("Duration", nullptr, std::to_string(kPoints).c_str());
  options.addnum("Duration Type", nullptr, "0");
  options.addnum("Bin Density", nullptr, std::to_string(state.range(0)).c_str());
  const STORE_VIEW view(options);
  long intake_allocations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    VXL_ACQ* request = new VXL_ACQ;
    if (!VX_init_acquisition(request, "Bench", channels, idle, nullptr, nullptr, cross ? VXL_CROSS_RUN : 0)) {
      state.SkipWithError("no plot for the run");
      break;
    }
    VX_update_acquisition_parameters(request, &view);
    if (!VX_alloc_timing_records(request)) {
      state.SkipWithError("no memory for the records");
      break;
    }
    VX_acquisition_gate(request);
    const long before = allocations.load();
    state.ResumeTiming();
    for (double x : data) {
      for (int c = 0; c < channels; c++) VX_process_acquired_phase_diff_sample(request, c, x);
    }
    state.PauseTiming();
    intake_allocations += allocations.load() - before;
    VX_cancel_acquisition(request);   // closes the plots and deletes the request
    state.ResumeTiming();
  }
  const double samples = static_cast<double>(state.iterations()) * kPoints * channels;
  state.counters["samples_per_second"] = benchmark::Counter(samples, benchmark::Counter::kIsRate);
  state.counters["allocs_per_sample"] = static_cast<double>(intake_allocations) / samples;
}

}  // namespace

BENCHMARK(BM_ServiceIntake)
    ->ArgNames({"density", "cross"})
    ->Args({29, 0})
    ->Args({29, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
