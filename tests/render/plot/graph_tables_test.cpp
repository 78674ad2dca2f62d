#include "render/plot/graph_tables.h"

#include "model/noise_group.h"
#include "plot_test_support.h"

#include <cfloat>
#include <memory>

namespace {

class GraphTables : public PlotDrawing {
protected:
  void SetUp() override
  {
    PlotDrawing::SetUp();
    group = std::make_unique<NOISE_GROUP>();
    for (double& m : noise_markers) {
      m = 0;
    }
    frame_ctrl_tab_held = false;
  }
  void TearDown() override
  {
    for (double& m : noise_markers) {
      m = 0;
    }
    frame_ctrl_tab_held = false;
    PlotDrawing::TearDown();
  }

  // The overlay pane with room for exactly `rows` rows of a table starting at y 0.
  static void room_for_rows(int rows)
  {
    const int pitch = main_font_em_px + 2;
    overlay_pane->y1 = overlay_pane->y0 + pitch * (rows + 6) - 1;
  }

  void add_spur(double offset, double level, bool suppressed, const char* name = "")
  {
    NOISE_SPUR& s = group->spurs[group->n_spurs++];
    s = {};
    s.offset = suppressed ? -offset : offset;
    s.abs_offset = offset;
    s.suppressed = suppressed;
    s.level = level;
    std::snprintf(s.name, sizeof s.name, "%s", name);
  }

  std::unique_ptr<NOISE_GROUP> group;
  const uint32_t row_colour = 0xFF123456;
};

TEST_F(GraphTables, SpurTableCutToTheRowsThatFit)
{
  for (int i = 0; i < 8; ++i) {
    add_spur(100.0 * (i + 1), -60 - i, false);
  }
  group->gain = 10;
  room_for_rows(5);

  const int pitch = main_font_em_px + 2;
  const int bottom = draw_spur_table(&plot_state, "PM Spur Offset (Hz)", *group, row_colour, 0);

  EXPECT_EQ(bottom, pitch * 8 + 3 * pitch / 2);
  std::vector<std::string> rows;
  for (const gfx::DrawCall& call : recording().calls()) {
    if (call.kind == gfx::CallKind::text && call.colour == row_colour) {
      rows.push_back(call.text);
    }
  }
  // Four spurs with the group's gain added, then the dots in the fifth row.
  const std::vector<std::string> expected = {"100", "-50", "200", "-51", "300", "-52", "400", "-53", " . . . "};
  EXPECT_EQ(rows, expected);
  EXPECT_NE(find_text("   PM Spur Offset (Hz)"), nullptr);
  EXPECT_NE(find_text("   dBc"), nullptr);

  // Without room for a row the table is not drawn and the next one starts at the same y.
  recording().forget_calls();
  room_for_rows(0);
  EXPECT_EQ(draw_spur_table(&plot_state, "PM Spur Offset (Hz)", *group, row_colour, 0), 0);
  EXPECT_TRUE(recording().calls().empty());
}

TEST_F(GraphTables, SuppressedSpursOnlyWhileCtrlAndTabAreHeld)
{
  add_spur(50, -70, false, "Mains");
  add_spur(120, -80, true);
  room_for_rows(10);

  draw_spur_table(&plot_state, "AM Spur Offset (Hz)", *group, row_colour, 0);
  EXPECT_NE(find_text("Mains"), nullptr);
  EXPECT_EQ(find_text("120"), nullptr);

  frame_ctrl_tab_held = true;
  recording().forget_calls();
  draw_spur_table(&plot_state, "AM Spur Offset (Hz)", *group, row_colour, 0);
  EXPECT_NE(find_text("120"), nullptr);
  EXPECT_NE(find_text("-80"), nullptr);
}

TEST_F(GraphTables, MarkerTableInOffsetOrderWithoutMarkersOffTheTrace)
{
  group->present = true;
  for (int g = 0; g < NOISE_IBUFF_SIZE; ++g) {
    // A trace up to about 100 kHz.
    group->grid[g] = noise_grid_offset(g) < 1e5 ? -120.0 : DBL_MAX;
  }
  noise_markers[0] = 1000;
  noise_markers[3] = 10;
  noise_markers[5] = 1e6;   // beyond the trace
  noise_markers[9] = 100;
  room_for_rows(10);
  DISPLAY_TRACE& list = sources[0].display_traces[TRACE_PM_NOISE];

  draw_marker_table(&plot_state, "Noise Marker (Hz)", *group, row_colour, 0, &list);

  ASSERT_EQ(list.n_markers, 3);
  EXPECT_EQ(list.marker_offset[0], 10);
  EXPECT_EQ(list.marker_offset[1], 100);
  EXPECT_EQ(list.marker_offset[2], 1000);
  EXPECT_NEAR(list.marker_value[1], -120, 1e-9);
  std::vector<std::string> rows;
  for (const gfx::DrawCall& call : recording().calls()) {
    if (call.kind == gfx::CallKind::text && call.colour == row_colour) {
      rows.push_back(call.text);
    }
  }
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[1], "-120");
  EXPECT_EQ(rows[3], "-120");
  EXPECT_NE(find_text("   dBc/Hz"), nullptr);

  // Cut to two rows: one marker and the dots; the list keeps the marker shown.
  recording().forget_calls();
  room_for_rows(2);
  draw_marker_table(&plot_state, "Noise Marker (Hz)", *group, row_colour, 0, &list);
  EXPECT_EQ(list.n_markers, 1);
  EXPECT_NE(find_text(" . . . "), nullptr);
}

}  // namespace
