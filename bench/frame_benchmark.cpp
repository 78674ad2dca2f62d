// A full frame (flags 63) at 1600 x 1000 pixels on the Qt back-end with nine loaded plots of
// 1,000,000 phase points each, in the phase view (p) and the ADEV view (a); and the per-plot
// preparation of the phase view alone (Y ranges, fits and per-column envelopes read through the
// records' block summaries, with the X axis over the whole record), which is what a frame spends
// on long traces. The plots' deviation
// tables are computed once before timing, by the slot's estimators as a load computes them.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>

#include "model/phase_record.h"
#include "model/source.h"
#include "model/view_letters.h"
#include "platform/gfx/image_surface.h"
#include "render/plot/frame_renderer.h"
#include "render/plot/plot_slots.h"
#include "render/plot/plot_state.h"
#include "render/plot/trace_preparation.h"
#include "render/window_layer.h"
#include "render/layout/main_layout.h"
#include "settings/settings.h"
#include "render/views/axis_transforms.h"

namespace {

constexpr int kPoints = 1'000'000;

void load_plots()
{
  static bool loaded = false;
  if (loaded) {
    return;
  }
  loaded = true;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  kwl_set_surface_factory(gfx::image_surface_factory());
  layout_main_window_for_client(1600, 1000);
  std::mt19937_64 rng(7);
  std::normal_distribution<double> noise(0.0, 1e-11);
  for (int slot = 0; slot < MAX_SOURCES; ++slot) {
    SOURCE& s = sources[slot];
    s.in_use = 1;
    s.tau0 = 1.0;
    s.record_length = kPoints;
    s.trace_history = 1;
    s.trace_window = kPoints;
    s.autoscale_deviation = 1;
    s.n_records = 1;
    if (!s.create_phase_records()) {
      std::abort();
    }
    double walk = 0;
    for (int i = 0; i < kPoints; ++i) {
      walk += noise(rng) * 0.1;
      s.P[0]->add_sample(walk + noise(rng), FullMode::refuse, false);
    }
    if (!s.create_deviation_arrays()) {
      std::abort();
    }
    s.enter_lock();
    s.run_deviation_steps();
    s.update_extents();
    s.leave_lock();
  }
}

void BM_FullFrame(benchmark::State& state)
{
  load_plots();
  INI_measurement = static_cast<int>(state.range(0));
  render_frame(&plot_state, FRAME_ALL);
  if (state.range(0) == 'a' && plot_state.traces[0].dev[0].n_windows < 1) {
    state.SkipWithError("the ADEV frame has no deviation traces");
  }
  for (auto _ : state) {
    render_frame(&plot_state, FRAME_ALL);
  }
  state.SetLabel(state.range(0) == 'p' ? "phase view" : "ADEV view");
}
BENCHMARK(BM_FullFrame)->Arg('p')->Arg('a')->Unit(benchmark::kMillisecond);

void BM_PhaseViewPreparation(benchmark::State& state)
{
  load_plots();
  INI_measurement = 'p';
  FRAME_VIEW fv;
  fv.view = 'p';
  fv.family = measurement_family('p');
  fv.n_columns = graph_pane->x1 - graph_pane->x0 + 1;
  axis_pane = graph_pane.get();
  for (auto _ : state) {
    FRAME_ARENA arena(&plot_state);
    for (PLOT_TRACES& t : plot_state.traces) {
      t.clear();
    }
    prepare_drawn_plots(&plot_state, arena, fv);
    axis_x_min = 0;
    axis_x_max = kPoints - 1;
    plot_state.graph_valid = true;
    derive_plot_values(&plot_state, arena, fv);
  }
}
BENCHMARK(BM_PhaseViewPreparation)->Unit(benchmark::kMillisecond);

}  // namespace
