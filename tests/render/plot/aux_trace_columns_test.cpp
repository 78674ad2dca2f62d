// Auxiliary traces on recorded frames of the phase view: their curves and columns, the hover
// highlight, and the mouse on the columns.
#include "render/plot/aux_trace_columns.h"

#include "model/aux_traces.h"
#include "render/plot/frame_renderer.h"
#include "render/plot/graph_interaction.h"
#include "render/plot/plot_fixture.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

class AuxColumnsFrame : public PlotFrameTest {
protected:
  void SetUp() override
  {
    PlotFrameTest::SetUp();
    ps = std::make_unique<PLOT_STATE>();
    INI_measurement = 'p';
    INI_debug_mode = true;
    INI_show_aux_chans = true;
    load_phase_plot(0, 100, 1.0, [](int i) { return i * 1e-9; });
    SOURCE_LOCK hold(sources[0]);
    temperature = sources[0].aux_traces.alloc("Temperature", "%.1f", "C", 0, 25, 5, 1.0, 0);
    oven = sources[0].aux_traces.alloc("Oven", "%s", "V", 0, 5, 0.1, 1.0, 0);
    for (int i = 0; i < 100; ++i) {
      temperature->append(i, 25 + std::sin(i / 10.0));
      oven->append(i, 5.02);
    }
  }
  void TearDown() override
  {
    INI_debug_mode = false;
    kwl_active = 0;
    plot_pointer_x = plot_pointer_y = -1000;
    PlotFrameTest::TearDown();
  }
  void frame()
  {
    recording().forget_calls();
    render_frame(ps.get(), FRAME_ALL);
  }
  std::vector<std::string> texts()
  {
    std::vector<std::string> out;
    for (const gfx::DrawCall& c : recording().calls())
      if (c.kind == gfx::CallKind::text || c.kind == gfx::CallKind::text_centred) out.push_back(c.text);
    return out;
  }
  bool drew_text(const std::string& text)
  {
    const std::vector<std::string> all = texts();
    return std::find(all.begin(), all.end(), text) != all.end();
  }
  int polylines_in(gfx::Argb colour)
  {
    int n = 0;
    for (const gfx::DrawCall& c : recording().calls())
      if (c.kind == gfx::CallKind::polyline && c.pen.colour == colour) ++n;
    return n;
  }
  std::unique_ptr<PLOT_STATE> ps;
  AUX_TRACE* temperature = nullptr;
  AUX_TRACE* oven = nullptr;
};

TEST_F(AuxColumnsFrame, TracesAndTheirColumnsAreDrawnBesideThePhaseView)
{
  frame();
  const int with_columns = chart_pane->x1;
  ASSERT_EQ(ps->aux_trace_count, 2);
  EXPECT_TRUE(drew_text("Temperature 5.0 C/div"));
  EXPECT_TRUE(drew_text("Oven 0.1 V/div"));
  // Scale labels in each trace's own format, cleaned; the format "%s" is not trusted.
  EXPECT_TRUE(drew_text("25"));
  EXPECT_TRUE(drew_text("50"));
  EXPECT_TRUE(drew_text("4.5"));
  EXPECT_TRUE(drew_text("5.02 V"));   // the last value, in "%g"
  EXPECT_EQ(polylines_in(ps->colors[PC_AUX_1]), 1);
  EXPECT_EQ(polylines_in(ps->colors[PC_AUX_1 + 1]), 1);

  oven->flags |= AUX_HIDDEN;
  frame();
  EXPECT_EQ(polylines_in(ps->colors[PC_AUX_1 + 1]), 0);
  EXPECT_EQ(polylines_in(0xFFD2D2D2), 0);
  EXPECT_TRUE(drew_text("Oven 0.1 V/div"));

  // Outside debug and development mode, or in another view, no columns.
  INI_debug_mode = false;
  frame();
  EXPECT_EQ(ps->aux_trace_count, 0);
  EXPECT_EQ(chart_pane->x1, with_columns + (7 * 2 + 1) * small_font_px);
  EXPECT_FALSE(drew_text("Temperature 5.0 C/div"));
  INI_debug_mode = true;
  INI_measurement = 'a';
  frame();
  EXPECT_EQ(ps->aux_trace_count, 0);
}

TEST_F(AuxColumnsFrame, ThePointerReadsTheValueAtItsTime)
{
  kwl_active = 1;
  frame();
  plot_pointer_x = static_cast<int>(graph_pane->x0 + lin_x_to_pixel(30));
  plot_pointer_y = (graph_pane->y0 + graph_pane->y1) / 2;
  frame();
  char expected[32];
  std::snprintf(expected, sizeof expected, "%.1f C", 25 + std::sin(3.0));
  EXPECT_TRUE(drew_text(expected)) << expected;
  EXPECT_TRUE(drew_text("@ 30s"));
  EXPECT_EQ(hovered_aux_trace, nullptr);
}

TEST_F(AuxColumnsFrame, AColumnIsHoveredDraggedHiddenAndLetGo)
{
  kwl_active = 1;
  frame();
  const int column_x = chart_pane->x1 + 7 * small_font_px + 3 * small_font_px;   // inside the second column
  plot_pointer_x = column_x;
  plot_pointer_y = (graph_pane->y0 + graph_pane->y1) / 2;
  frame();
  EXPECT_EQ(hovered_aux_trace, oven);

  // Right button: hidden, and back.
  EXPECT_TRUE(plot_right_press(ps.get(), column_x, plot_pointer_y));
  EXPECT_NE(oven->flags & AUX_HIDDEN, 0);
  oven->flags |= AUX_HIDDEN;

  // A drag shows the trace again and moves its centre with the pointer: a tenth of the graph
  // up is one division.
  EXPECT_TRUE(plot_mouse_down(ps.get(), column_x, plot_pointer_y));
  EXPECT_EQ(dragged_aux_trace, oven);
  EXPECT_EQ(oven->flags & AUX_HIDDEN, 0);
  const double tenth = (graph_pane->y1 - graph_pane->y0) / 10.0;
  EXPECT_TRUE(plot_mouse_move(ps.get(), column_x, plot_pointer_y - static_cast<int>(std::lround(tenth))));
  EXPECT_NEAR(oven->center, 5 - 0.1, 0.002);
  EXPECT_TRUE(plot_click(ps.get(), column_x, plot_pointer_y));
  EXPECT_EQ(dragged_aux_trace, nullptr);

  // Without the mouse the hover is forgotten.
  kwl_active = 0;
  frame();
  EXPECT_EQ(hovered_aux_trace, nullptr);
}

}  // namespace
