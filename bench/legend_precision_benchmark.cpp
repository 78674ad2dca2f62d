// A full frame (flags 63) at 1600 x 1000 pixels on the Qt back-end of one loaded measurement file
// with every legend field shown, whose "Input Precision" and "Ref Precision" hold the argument:
// 3 as instruments write it, or the extremes a damaged or hostile file may hold. The frame must
// cost the same whatever the precision says.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "core/reporting.h"
#include "model/source.h"
#include "model/vxm_loader.h"
#include "platform/gfx/image_surface.h"
#include "render/layout/main_layout.h"
#include "render/plot/frame_renderer.h"
#include "render/plot/legend_fields.h"
#include "render/plot/plot_slots.h"
#include "render/plot/plot_state.h"
#include "render/window_layer.h"
#include "settings/settings.h"

namespace {

void load_plot(int64_t precision)
{
  static bool started = false;
  if (!started) {
    started = true;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    kwl_set_surface_factory(gfx::image_surface_factory());
    layout_main_window_for_client(1600, 1000);
    load_legend_parameters();
    set_console_stream(std::fopen("/dev/null", "w"));
  }
  const std::string path =
      (std::filesystem::temp_directory_path() / ("legend_precision_" + std::to_string(::getpid()) + ".vxm")).string();
  std::string text = "STR 0x05000001 \"Trace\" precision " + std::to_string(precision) +
                     "\nDBL 0x32200040 \"Sample Interval\" 1\n"
                     "DBL 0x14200081 \"Input Freq\" 10000000.123456789\n"
                     "DBL 0x15200081 \"Ref Freq\" 5000000.987654321\n"
                     "DBL 0x16200081 \"DUT Freq\" 10000000.123456789\n"
                     "BLN 0x00000000 \"Input Estimated\" True\n"
                     "S32 0x00000000 \"Input Precision\" " + std::to_string(precision) +
                     "\nS32 0x00000000 \"Ref Precision\" " + std::to_string(precision) + "\n\nTIC 1000 1\n";
  for (int i = 0; i < 1000; ++i) text += "   " + std::to_string((i * 7919) % 13) + "E-9\n";
  FILE* f = std::fopen(path.c_str(), "w");
  std::fputs(text.c_str(), f);
  std::fclose(f);
  SOURCE& s = sources[0];
  s.close();
  s.reset();
  std::snprintf(s.path, sizeof s.path, "%s", path.c_str());
  s.command = CMD_LOAD;
  vxm_loader_thread(&s);
  s.command = CMD_IDLE;
  s.in_use = 1;
  std::filesystem::remove(path);
  for (VPVAL* field = legend_params.first(); field != nullptr; field = KVSTORE<VPVAL>::next(field)) {
    if ((field->id >> 24) != 0) field->id |= 1;
  }
  rebuild_legend_fields(false);
}

void BM_FrameWithPrecision(benchmark::State& state)
{
  load_plot(state.range(0));
  INI_measurement = 'a';
  for (auto _ : state) {
    render_frame(&plot_state, FRAME_ALL);
  }
  state.SetLabel("precision " + std::to_string(state.range(0)) + ", " + std::to_string(legend_column_count) +
                 " legend columns");
}
BENCHMARK(BM_FrameWithPrecision)
    ->Arg(3)
    ->Arg(200000000)
    ->Arg(2147483647)
    ->Arg(-2147483648LL)
    ->Unit(benchmark::kMillisecond);

}  // namespace
