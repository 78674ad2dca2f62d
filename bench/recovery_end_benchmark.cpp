// The end that nobody answers (SIGTERM) with unsaved 5,000,000-point plots (about 132 MB a file):
// the time it takes to keep them all in the recovery folder, against its floor, copying the files it
// wrote and syncing those copies alone (what `cp` and an fsync of each copy cost; a global sync
// would wait for every dirty page of the machine). The floor's row says end_per_floor, the time of
// BM_End/3 over the floor's when both ran. CPU is the whole process's, the end's writer threads
// with it. BM_End/N keeps N plots; run one of them alone under /usr/bin/time -v for the end's peak
// memory, less N plots' own 40 MB each (each run is one end: take several with
// --benchmark_repetitions).
// The scratch folder is made in the temporary folder (TMPDIR); point it at the disk to measure.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "console_capture.h"
#include "model/plot_table.h"
#include "model/source.h"
#include "random_walk_plot.h"
#include "shell/recovery_files.h"
#include "shell/shell_flags.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPoints = 5'000'000;

// The settings folder of the benchmark, holding Recovered/ and the copies of the floor; removed as
// the benchmark ends.
struct SCRATCH {
  SCRATCH() : folder(fs::temp_directory_path() / ("recovery_end_benchmark_" + std::to_string(::getpid())))
  {
    fs::create_directories(folder);
    std::snprintf(app_folders.LOCDATA, sizeof app_folders.LOCDATA, "%s/", folder.c_str());
  }
  ~SCRATCH() { fs::remove_all(folder); }
  const fs::path folder;
};

const fs::path& scratch()
{
  static const SCRATCH made;
  return made.folder;
}

// The first `count` slots hold unsaved plots of kPoints, made once, that name no file.
void unsaved_plots(int count)
{
  static int made = 0;
  for (; made < count; ++made) {
    SOURCE& s = sources[made];
    fill_random_walk(s, kPoints, 12345 + static_cast<unsigned>(made));
    s.attributes.addstr("Trace", nullptr, "Plot", 0x05000001, 0);
    place_new_plot(s);
    s.in_use = 1;
  }
  for (int slot = 0; slot < count; ++slot) {
    sources[slot].unsaved = 1;
    sources[slot].path[0] = '\0';
  }
}

using SECONDS = std::chrono::duration<double>;

// The seconds of the last end of three plots, for the floor's ratio; 0 until one ran.
double end_of_three_seconds = 0;

void BM_End(benchmark::State& state)
{
  const int count = static_cast<int>(state.range(0));
  scratch();
  unsaved_plots(count);
  ConsoleCapture quiet;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(recovery_folder());
    unsaved_plots(count);
    state.ResumeTiming();
    const auto began = std::chrono::steady_clock::now();
    const RECOVERY_COUNT kept = save_plots_for_recovery([] {});
    if (kept.kept != count) {
      state.SkipWithError("a plot was not kept");
      break;
    }
    if (count == 3) {
      end_of_three_seconds = SECONDS(std::chrono::steady_clock::now() - began).count();
    }
  }
  fs::remove_all(recovery_folder());
}
BENCHMARK(BM_End)->Arg(3)->Arg(1)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// Making the plots alone: what a whole process of BM_End spends before its end.
void BM_PlotsMade(benchmark::State& state)
{
  for (auto _ : state) {
    unsaved_plots(static_cast<int>(state.range(0)));
  }
}
BENCHMARK(BM_PlotsMade)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Writes the file's and the folder's data to the disk; false when either fails.
bool fsync_path(const fs::path& path)
{
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const bool synced = fd >= 0 && ::fsync(fd) == 0;
  if (fd >= 0) {
    ::close(fd);
  }
  return synced;
}

// The floor of the end of three plots: its files copied, each copy and their folder synced.
void BM_CopyAndSyncThreeFiles(benchmark::State& state)
{
  scratch();
  unsaved_plots(3);
  {
    ConsoleCapture quiet;
    fs::remove_all(recovery_folder());
    if (save_plots_for_recovery([] {}).kept != 3) {
      state.SkipWithError("a plot was not kept");
      return;
    }
  }
  const fs::path copies = scratch() / "copies";
  double floor_seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(copies);
    fs::create_directories(copies);
    // What the end's own files left dirty is not the floor's to write.
    fsync_path(recovery_folder());
    for (const auto& entry : fs::directory_iterator(recovery_folder())) {
      fsync_path(entry.path());
    }
    state.ResumeTiming();
    const auto began = std::chrono::steady_clock::now();
    bool synced = true;
    for (const auto& entry : fs::directory_iterator(recovery_folder())) {
      if (entry.path().extension() == ".vxm") {
        const fs::path copy = copies / entry.path().filename();
        fs::copy_file(entry.path(), copy);
        synced = fsync_path(copy) && synced;
      }
    }
    synced = fsync_path(copies) && synced;
    floor_seconds = SECONDS(std::chrono::steady_clock::now() - began).count();
    if (!synced) {
      state.SkipWithError("a copy could not be synced");
      break;
    }
  }
  if (end_of_three_seconds > 0 && floor_seconds > 0) {
    state.counters["end_per_floor"] = end_of_three_seconds / floor_seconds;
  }
  fs::remove_all(copies);
  fs::remove_all(recovery_folder());
}
BENCHMARK(BM_CopyAndSyncThreeFiles)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace
