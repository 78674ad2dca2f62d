// The drawing fixture of the plot tests: the frame laid out on recording surfaces, the panes of a
// 1024 x 768 frame placed by hand, the frame colours refreshed, every slot and setting used by
// the graph put back after each test, and helpers to find recorded calls.
#pragma once

#include "core/reporting.h"
#include "model/limit_masks.h"
#include "render/plot/plot_slots.h"
#include "platform/gfx/recording_surface.h"
#include "render/plot/mask_lines.h"
#include "render/plot/plot_state.h"
#include "render/layout/main_layout.h"
#include "settings/settings.h"
#include "render/views/axis_transforms.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

class PlotDrawing : public ::testing::Test {
protected:
  void SetUp() override
  {
    previous_factory = kwl_set_surface_factory(gfx::recording_surface_factory());
    layout_main_window_for_client(1024, 768);
    place(*chart_pane, 100, 80, 899, 559);
    place(*graph_pane, 100, 80, 899, 559);
    place(*overlay_pane, 0, 80, 1023, 559);
    axis_pane = graph_pane.get();
    graph_width = graph_pane->x1 - graph_pane->x0 + 1;
    saved_view = INI_measurement;
    saved_avg = INI_avg_secs;
    saved_table = INI_table;
    saved_mode = INI_view_mode;
    saved_selected = INI_selected_source;
    for (int slot = 0; slot < MASK_SLOTS; ++slot) {
      std::snprintf(saved_masks[slot], sizeof saved_masks[slot], "%s", selected_mask_names[slot]);
      selected_mask_names[slot][0] = '\0';
    }
    INI_avg_secs = 0;
    INI_view_mode = 0;
    INI_selected_source = 0;
    refresh_plot_colors(&plot_state);
    for (PLOT_TRACES& t : plot_state.traces) {
      t.clear();
    }
    plot_state.graph_valid = false;
    plot_state.zoom_view = plot_state.select_view = '0';
    plot_state.overlay_top = 0;
    plot_state.side_table_x = 700;
    plot_state.right_table_x = 1000;
    mask_table.count = 0;
    console = std::tmpfile();
    previous_console = set_console_stream(console);
    recording().forget_calls();
  }

  void TearDown() override
  {
    for (SOURCE& s : sources) {
      s.close();
      s.reset();
      s.in_use = 0;
      s.command = CMD_IDLE;
      s.state = STATE_IDLE;
      s.P[0].reset();
    }
    for (int i = 0; i < MAX_SOURCES; ++i) {
      display_order[i] = i;
    }
    for (int slot = 0; slot < MASK_SLOTS; ++slot) {
      std::snprintf(selected_mask_names[slot], MASK_SLOT_NAME_SIZE, "%s", saved_masks[slot]);
    }
    mask_table.count = 0;
    INI_measurement = saved_view;
    INI_avg_secs = saved_avg;
    INI_table = saved_table;
    INI_view_mode = saved_mode;
    INI_selected_source = saved_selected;
    set_console_stream(previous_console);
    std::fclose(console);
    if (!mask_dir.empty()) {
      std::filesystem::remove_all(mask_dir);
    }
    kwl_set_surface_factory(previous_factory);
  }

  static void place(KWL_PANE& pane, int x0, int y0, int x1, int y1)
  {
    pane.x0 = x0;
    pane.y0 = y0;
    pane.x1 = x1;
    pane.y1 = y1;
  }

public:
  static gfx::RecordingSurface& recording() { return static_cast<gfx::RecordingSurface&>(*frame_window->surface); }

protected:
  // The texts drawn, in order.
  static std::vector<std::string> texts()
  {
    std::vector<std::string> out;
    for (const gfx::DrawCall& call : recording().calls()) {
      if (call.kind == gfx::CallKind::text) {
        out.push_back(call.text);
      }
    }
    return out;
  }

  static const gfx::DrawCall* find_text(const std::string& text)
  {
    for (const gfx::DrawCall& call : recording().calls()) {
      if (call.kind == gfx::CallKind::text && call.text == text) {
        return &call;
      }
    }
    return nullptr;
  }

  // A loaded plot in slot `slot` at display position `position`, visible.
  static SOURCE& load_plot(int slot, int position)
  {
    SOURCE& s = sources[slot];
    s.in_use = 1;
    s.visible = 1;
    display_order[position] = slot;
    return s;
  }

  // Loads the text as the program's mask file and selects the named mask in slot 0.
  void load_mask_file(const std::string& text, const char* selected)
  {
    mask_dir = std::filesystem::temp_directory_path() / ("varnex_plot_masks_" + std::to_string(getpid()));
    std::filesystem::create_directories(mask_dir);
    const std::string path = (mask_dir / "masks.txt").string();
    std::ofstream(path) << text;
    ASSERT_TRUE(load_masks(path.c_str(), true));
    std::snprintf(selected_mask_names[0], MASK_SLOT_NAME_SIZE, "%s", selected);
  }

  FRAME_ARENA arena{&plot_state};

private:
  gfx::SurfaceFactory previous_factory;
  int saved_view = 0;
  double saved_avg = 0;
  int saved_table = 0;
  uint32_t saved_mode = 0;
  int saved_selected = 0;
  char saved_masks[MASK_SLOTS][MASK_SLOT_NAME_SIZE] = {};
  std::filesystem::path mask_dir;
  FILE* console = nullptr;
  FILE* previous_console = nullptr;
};
