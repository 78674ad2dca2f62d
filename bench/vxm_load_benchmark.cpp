// Reads a 1,000,000-sample measurement file into a slot: every line read, parsed and added to
// the phase record, before the estimators run. Reports phase lines per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "core/reporting.h"
#include "model/phase_record.h"
#include "model/source.h"
#include "model/vxm_reader.h"
#include "random_walk_plot.h"

namespace {

constexpr int kPoints = 1'000'000;

// The file, written once by the writer on first use and removed at exit: white phase noise on
// a random walk, in seconds.
struct SAMPLE_FILE {
  std::string path;
  ~SAMPLE_FILE()
  {
    if (!path.empty()) std::filesystem::remove(path);
  }
  const std::string& get()
  {
    if (!path.empty()) return path;
    path = (std::filesystem::temp_directory_path() / ("vxm_load_benchmark_" + std::to_string(::getpid()) + ".vxm"))
               .string();
    random_walk_plot(kPoints)->save_vxm(path.c_str(), {.quiet = true});
    return path;
  }
} sample_file;

void BM_ReadVxm(benchmark::State& state)
{
  const std::string& file = sample_file.get();
  auto s = std::make_unique<SOURCE>();
  for (auto _ : state) {
    state.PauseTiming();
    s->close();
    s->reset();
    std::snprintf(s->path, sizeof s->path, "%s", file.c_str());
    state.ResumeTiming();
    SOURCE_LOCK hold(*s);
    VXM_READER reader(*s);
    if (!reader.open() || reader.read_lines() != VXM_READ::END_OF_FILE || s->P[0]->count != kPoints) {
      state.SkipWithError("the file did not load");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
  s->close();
}
BENCHMARK(BM_ReadVxm)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
