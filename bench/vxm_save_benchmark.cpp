// Saves a 5,000,000-point plot as a measurement file (about 132 MB): the program's writer, and as
// a yardstick the writer it replaced, which formatted each number through to_chars and toupper and
// handed each line to the stream on its own. Both write the same bytes, checked before timing;
// compare the two times (run with --benchmark_enable_random_interleaving=true on a busy machine).
#include <benchmark/benchmark.h>

#include <cctype>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/safe_file.h"
#include "model/phase_record.h"
#include "model/source.h"
#include "model/vxm_format.h"
#include "random_walk_plot.h"

namespace {

constexpr int kPoints = 5'000'000;

std::string scratch_path(const char* name)
{
  return (std::filesystem::temp_directory_path() /
          ("vxm_save_benchmark_" + std::to_string(::getpid()) + "_" + name + ".vxm"))
      .string();
}

SOURCE& plot()
{
  static const std::unique_ptr<SOURCE> s = random_walk_plot(kPoints);
  return *s;
}

// The replaced writer, for this plot's sections: header, attributes and phase record.
bool save_as_before(SOURCE& s, const char* target)
{
  SAFE_FILE out;
  if (!out.open(target)) {
    return false;
  }
  FILE* f = out.stream();
  std::fprintf(f, ";\n;Measurement log file %s\n;Written by %s of %s\n;\n\n", target, VXM_PROGRAM_NAME,
               VXM_BUILD_DATE);
  std::vector<char> line(VXM_LINE_MAX + 2);
  for (KVAL* e = s.attributes.first(); e != nullptr; e = s.attributes.next(e)) {
    e->print(line.data(), line.size(), "");
    std::fprintf(f, "%s\n", line.data());
  }
  std::fputc('\n', f);
  const int n = s.P[0]->count;
  std::vector<double> phase(s.P[0]->raw(), s.P[0]->raw() + n);
  std::fprintf(f, "TIC %d %d\n", n, 1);
  char text[VXM_NUMBER_SIZE + 8];
  for (int i = 0; i < n && std::ferror(f) == 0; ++i) {
    text[0] = text[1] = text[2] = ' ';
    const auto result = std::to_chars(text + 3, text + 3 + VXM_NUMBER_SIZE - 1, phase[i],
                                      std::chars_format::scientific, 16);
    int length = static_cast<int>(result.ptr - text);
    for (int k = 3; k < length; ++k) {
      text[k] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[k])));
    }
    text[length++] = '\n';
    std::fwrite(text, 1, static_cast<size_t>(length), f);
  }
  std::fputc('\n', f);
  return out.commit();
}

std::string read_bytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whether both writers write the same bytes for the same path.
bool writers_agree()
{
  static const bool agree = [] {
    const std::string path = scratch_path("check");
    bool same = save_as_before(plot(), path.c_str());
    const std::string before = read_bytes(path);
    same = same && plot().save_vxm(path.c_str(), {.quiet = true}) && read_bytes(path) == before;
    std::filesystem::remove(path);
    return same;
  }();
  return agree;
}

template <class SAVE>
void run_saves(benchmark::State& state, const char* name, SAVE save)
{
  if (!writers_agree()) {
    state.SkipWithError("the writers do not write the same bytes");
    return;
  }
  const std::string path = scratch_path(name);
  for (auto _ : state) {
    if (!save(plot(), path.c_str())) {
      state.SkipWithError("the save failed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(path)));
  state.SetItemsProcessed(state.iterations() * kPoints);
  std::filesystem::remove(path);
}

void BM_SaveVxm(benchmark::State& state)
{
  run_saves(state, "new", [](SOURCE& s, const char* path) { return s.save_vxm(path, {.quiet = true}); });
}
BENCHMARK(BM_SaveVxm)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveVxmAsBefore(benchmark::State& state) { run_saves(state, "before", save_as_before); }
BENCHMARK(BM_SaveVxmAsBefore)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
