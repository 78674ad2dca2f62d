// Reads and writes a varnex.ini of 10,000 keys as the start and the end do (every setting
// registered, the values checked, the file written through a temporary file and synced), beside
// the floor of the same run: the same bytes read line by line, and written and synced as they are.
// A quiet machine reads and writes such a file in well under 0.1 s; each BM_*Settings figure over
// its floor's is what the store adds to the bytes themselves.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "core/safe_file.h"
#include "settings/settings_store.h"

namespace fs = std::filesystem;

namespace {

constexpr int kKeys = 10000;

// A settings folder holding a varnex.ini of kKeys keys, removed at exit.
struct SETTINGS_FOLDER {
  fs::path folder;
  std::string bytes;   // the file as written

  SETTINGS_FOLDER()
  {
    folder = fs::temp_directory_path() / ("settings_file_benchmark_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::string text;
    for (int i = 1; i <= kKeys; ++i) {
      text += "\"Key" + std::to_string(i) + "\" value " + std::to_string(i) + "\n";
    }
    write(text);
    // The file as the program writes it back: its own settings and the keys it does not know.
    if (!load_settings(path_text().c_str()) || !save_settings(path_text().c_str())) {
      std::fprintf(stderr, "the settings file could not be made\n");
    }
    std::ifstream in(file(), std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    bytes = all.str();
  }
  ~SETTINGS_FOLDER() { fs::remove_all(folder); }
  std::string path_text() const { return folder.string() + "/"; }
  fs::path file() const { return folder / SETTINGS_FILE_NAME; }
  void write(const std::string& text) const { std::ofstream(file(), std::ios::binary) << text; }
};

SETTINGS_FOLDER& settings_folder()
{
  static SETTINGS_FOLDER folder;
  return folder;
}

// Every repeatable entry of the store goes, as before the first start.
void forget_read_keys()
{
  for (KVAL* e = app_settings.first(); e != nullptr;) {
    KVAL* next = app_settings.next(e);
    if ((e->flags & KVF_REPEATABLE) != 0) {
      app_settings.remove(e);
    }
    e = next;
  }
}

void BM_ReadSettings(benchmark::State& state)
{
  SETTINGS_FOLDER& f = settings_folder();
  for (auto _ : state) {
    state.PauseTiming();
    forget_read_keys();
    state.ResumeTiming();
    if (!load_settings(f.path_text().c_str()) || app_settings.count_named("Key10000") != 1) {
      state.SkipWithError("the settings were not read");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_ReadSettings)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor of the reading: the same file's lines, each copied out once.
void BM_ReadLinesFloor(benchmark::State& state)
{
  SETTINGS_FOLDER& f = settings_folder();
  size_t total = 0;
  for (auto _ : state) {
    std::ifstream in(f.file(), std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      total += line.size();
    }
  }
  benchmark::DoNotOptimize(total);
  state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_ReadLinesFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteSettings(benchmark::State& state)
{
  SETTINGS_FOLDER& f = settings_folder();
  forget_read_keys();
  load_settings(f.path_text().c_str());
  for (auto _ : state) {
    if (!save_settings(f.path_text().c_str())) {
      state.SkipWithError("the settings were not saved");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_WriteSettings)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor of the writing: the same bytes through a temporary file, synced and renamed.
void BM_WriteBytesFloor(benchmark::State& state)
{
  SETTINGS_FOLDER& f = settings_folder();
  const std::string path = (f.folder / "floor.ini").string();
  for (auto _ : state) {
    if (!save_bytes_safely(path.c_str(), f.bytes.data(), f.bytes.size())) {
      state.SkipWithError("the bytes were not saved");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_WriteBytesFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
