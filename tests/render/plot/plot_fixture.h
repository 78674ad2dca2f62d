// Plots and frames for the renderer's tests: slots loaded with synthetic phase or noise data,
// panes laid out on recording (or Qt) surfaces, and the settings a frame reads restored after
// every test.
#pragma once

#include "model/phase_record.h"
#include "model/source.h"
#include "platform/gfx/recording_surface.h"
#include "render/plot/plot_slots.h"
#include "render/plot/plot_state.h"
#include "render/window_layer.h"
#include "render/layout/main_layout.h"
#include "settings/settings.h"
#include "render/views/axis_transforms.h"

#include <gtest/gtest.h>

#include <functional>

// Fills slot `slot` with one phase record of n points at interval tau0; value(i) is phase i.
inline void load_phase_plot(int slot, int n, double tau0, const std::function<double(int)>& value)
{
  SOURCE& s = sources[slot];
  s.close();
  s.reset();
  s.in_use = 1;
  s.tau0 = tau0;
  s.input_freq = 10e6;
  s.nominal_freq = 10e6;
  s.record_length = n;
  s.n_records = 1;
  ASSERT_TRUE(s.create_phase_records());
  for (int i = 0; i < n; ++i) {
    s.P[0]->add_sample(value(i), FullMode::refuse, false);
  }
}

class PlotFrameTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    previous_factory = kwl_set_surface_factory(factory());
    saved_measurement = INI_measurement;
    saved_view_mode = INI_view_mode;
    saved_selected = INI_selected_source;
    saved_table = INI_table;
    saved_avg = INI_avg_secs;
    saved_zero_phase = INI_zero_phase_traces;
    saved_zero_freq = INI_zero_freq_traces;
    INI_table = 0;
    INI_avg_secs = 0;
    INI_view_mode = 0;
    INI_selected_source = 0;
    INI_zero_phase_traces = false;
    INI_zero_freq_traces = false;
    for (int i = 0; i < MAX_SOURCES; ++i) {
      display_order[i] = i;
    }
    layout_main_window_for_client(1000, 700);
  }
  void TearDown() override
  {
    for (SOURCE& s : sources) {
      s.close();
      s.reset();
    }
    INI_measurement = saved_measurement;
    INI_view_mode = saved_view_mode;
    INI_selected_source = saved_selected;
    INI_table = saved_table;
    INI_avg_secs = saved_avg;
    INI_zero_phase_traces = saved_zero_phase;
    INI_zero_freq_traces = saved_zero_freq;
    render_arena_limit = RENDER_ARENA_SIZE;
    kwl_set_surface_factory(previous_factory);
    layout_main_window_for_client(1000, 700);
  }
  virtual gfx::SurfaceFactory factory() { return gfx::recording_surface_factory(); }

  gfx::RecordingSurface& recording() { return static_cast<gfx::RecordingSurface&>(*frame_window->surface); }

  gfx::SurfaceFactory previous_factory;
  int32_t saved_measurement = 0;
  uint32_t saved_view_mode = 0;
  int32_t saved_selected = 0;
  int32_t saved_table = 0;
  double saved_avg = 0;
  bool saved_zero_phase = false;
  bool saved_zero_freq = false;
};
