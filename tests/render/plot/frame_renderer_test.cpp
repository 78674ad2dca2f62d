#include "render/plot/frame_renderer.h"

#include "core/console_capture.h"
#include "core/fake_clocks.h"
#include "core/reporting.h"
#include "platform/gfx/image_surface.h"
#include "platform/ui/ui_app.h"
#include "render/plot/graph_interaction.h"
#include "render/plot/legend_fields_test_support.h"
#include "render/image_files.h"
#include "render/pane_drawing.h"
#include "render/plot/legend_table.h"
#include "render/plot/plot_fixture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

class FrameRenderer : public PlotFrameTest {
protected:
  void SetUp() override
  {
    PlotFrameTest::SetUp();
    ps = std::make_unique<PLOT_STATE>();
    alert_text[0] = status_text[0] = transient_text[0] = '\0';
    alert_deadline = transient_deadline = 0;
    last_warning_text[0] = '\0';
    last_warning_ms = 0;
    INI_measurement = 'p';
    saved_spot_time = INI_spot_time;
    reset_legend_stores();
  }
  void TearDown() override
  {
    alert_text[0] = status_text[0] = transient_text[0] = '\0';
    alert_deadline = transient_deadline = 0;
    INI_spot_time = saved_spot_time;
    reset_legend_stores();
    PlotFrameTest::TearDown();
  }
  std::vector<std::string> texts()
  {
    std::vector<std::string> out;
    for (const gfx::DrawCall& c : recording().calls()) {
      if (c.kind == gfx::CallKind::text) {
        out.push_back(c.text);
      }
    }
    return out;
  }
  bool drew_text(const std::string& text)
  {
    const std::vector<std::string> all = texts();
    return std::find(all.begin(), all.end(), text) != all.end();
  }
  void frame(int flags = FRAME_ALL)
  {
    recording().forget_calls();
    render_frame(ps.get(), flags);
  }
  void mouse(ui::WindowEventKind kind, int x, int y, unsigned modifiers)
  {
    KWL_MESSAGE event;
    event.kind = kind;
    event.x = x;
    event.y = y;
    event.modifiers = modifiers;
    plot_mouse_event(ps.get(), event);
  }
  std::vector<gfx::DrawCall> lines_in(gfx::Argb colour)
  {
    std::vector<gfx::DrawCall> out;
    for (const gfx::DrawCall& c : recording().calls()) {
      if (c.kind == gfx::CallKind::line && c.pen.colour == colour) {
        out.push_back(c);
      }
    }
    return out;
  }

  std::unique_ptr<PLOT_STATE> ps;
  double saved_spot_time = 0;
};

TEST_F(FrameRenderer, WithoutPlotsOnlyBackgroundAndStatusLine)
{
  const std::string title_before = current_window_title();
  frame();
  const auto& calls = recording().calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front().kind, gfx::CallKind::clear);
  EXPECT_EQ(calls.front().colour, COLOR_WINDOW_BKGND);
  EXPECT_TRUE(drew_text("No plots have been loaded or acquired"));
  EXPECT_EQ(current_window_title(), title_before);
  EXPECT_EQ(ps->select_view, '0');
  dev_mode = 1;
  frame();
  dev_mode = 0;
  EXPECT_TRUE(drew_text("No plots have been loaded or acquired (Development mode)"));
}

TEST_F(FrameRenderer, TooSmallFrameDrawsNothing)
{
  client_width = 639;
  frame();
  EXPECT_TRUE(recording().calls().empty());
  client_width = 640;
  client_height = 400;
  frame();
  EXPECT_FALSE(recording().calls().empty());
}

TEST_F(FrameRenderer, StatusTextsAndTheirDeadlines)
{
  FakeClocks clocks;
  std::snprintf(alert_text, sizeof alert_text, "%s", "ibfind failed");
  alert_deadline = time_get_time() + 1000;
  std::snprintf(transient_text, sizeof transient_text, "%s", "Saved");
  transient_deadline = time_get_time() + 500;
  frame();
  EXPECT_TRUE(drew_text("Could not find GPIB interface"));
  EXPECT_TRUE(drew_text("Saved"));
  clocks.advance_us(600000);
  frame();
  EXPECT_FALSE(drew_text("Saved"));
  EXPECT_STREQ(transient_text, "");
  clocks.advance_us(600000);
  frame();   // the alert's deadline passed: shown once more, then only the status text
  EXPECT_EQ(alert_deadline, 0u);
  frame();
  EXPECT_TRUE(drew_text("Could not find GPIB interface"));
  EXPECT_STREQ(status_text, "Could not find GPIB interface");
}

TEST_F(FrameRenderer, SelectedPlotOnStatusLineAndInWindowTitle)
{
  load_phase_plot(0, 500, 1.0, [](int i) { return 1e-12 * i; });
  load_phase_plot(1, 500, 1.0, [](int i) { return 2e-12 * i; });
  std::snprintf(sources[1].path, sizeof sources[1].path, "%s", "/data/run 7.vxm");
  sources[1].visible = 0;
  INI_selected_source = 1;
  frame();
  EXPECT_TRUE(drew_text("Plot 2 of 2 selected (Display->Toggle visibility to render)"));
  EXPECT_EQ(current_window_title(), "Varnex V1.730 (x64) - run 7.vxm");
  INI_view_mode = 1;
  INI_selected_source = 7;   // clamped to the last plot
  frame();
  EXPECT_EQ(INI_selected_source, 1);
  EXPECT_TRUE(drew_text("Browse mode: Plot 2 of 2 selected"));
  std::snprintf(custom_window_title, sizeof custom_window_title, "%s", "Production test");
  frame();
  custom_window_title[0] = '\0';
  EXPECT_EQ(current_window_title(), "Production test");
}

// The size grip in the lower right corner while the window is not maximised.
TEST_F(FrameRenderer, SizeGripUnlessMaximised)
{
  uint32_t highlight = 0;
  uint32_t shadow = 0;
  ui::button_edge_colours(&highlight, &shadow);
  auto grip_lines = [&] {
    int n = 0;
    for (const gfx::DrawCall& c : recording().calls()) {
      const bool in_corner = std::all_of(c.points.begin(), c.points.end(), [](const gfx::Point& p) {
        return p.x >= frame_window->x_max - 20 && p.y >= frame_window->y_max - 17;
      });
      n += c.kind == gfx::CallKind::line && in_corner && (c.pen.colour == highlight || c.pen.colour == shadow);
    }
    return n;
  };
  frame();
  EXPECT_EQ(grip_lines(), 9);
  kwl_maximized = 1;
  frame();
  kwl_maximized = 0;
  EXPECT_EQ(grip_lines(), 0);
}

TEST_F(FrameRenderer, WideFrameKeepsTheChartWithin2560Pixels)
{
  layout_main_window_for_client(6000, 800);
  load_phase_plot(0, 500, 1.0, [](int i) { return 1e-12 * i; });
  frame();
  EXPECT_EQ(chart_pane->x0, 10 * main_font_px);
  EXPECT_EQ(chart_pane->x1, chart_pane->x0 + 2559);
  EXPECT_EQ((chart_pane->y1 - chart_pane->y0) % 8, 0);
  EXPECT_EQ(ps->hit_rect.x0, graph_pane->x0 - 24);
  EXPECT_EQ(graph_width, graph_pane->x1 - graph_pane->x0 + 1);
}

// In the smallest main window (640 x 443, a client area of 640 x 400) the console's box holds
// fewer than its lines: it shows the newest lines that fit whole inside it, the way a terminal
// does, and nothing below its box. The fonts are the user interface's own.
TEST_F(FrameRenderer, AScriptConsoleTooLowForAllItsLinesShowsTheLastLinesThatFit)
{
  ASSERT_TRUE(ui_startup());
  layout_main_window_for_client(MIN_CLIENT_WIDTH, MIN_CLIENT_HEIGHT);
  load_phase_plot(0, 500, 1.0, [](int i) { return 1e-12 * i; });
  SOURCE& s = sources[0];
  s.console_shown = 1;
  const std::vector<std::string> printed = {"Points: 20000", "ADEV at tau0 = 1 s: 1.41e-09",
                                            "Saved simulated_run.vxm", "Saved simulated_run.png"};
  for (const std::string& line : printed) {
    s.console_printf("%s", line.c_str());   // as Print writes a line
  }
  frame();
  const int top = console_text_pane->y0;
  const int bottom = console_text_pane->y1;
  const int pitch = fixed_font_em_px + 2;
  ASSERT_LT(bottom - top + 1, CONSOLE_LINES * pitch) << "the box holds every line: nothing to show";
  std::vector<std::string> shown;
  for (const gfx::DrawCall& c : recording().calls()) {
    if (c.kind == gfx::CallKind::text && c.clip.y == top && c.clip.y + c.clip.height == bottom + 1) {
      EXPECT_GE(c.y, top - 2) << c.text;
      EXPECT_LE(c.y + pitch, bottom + 1) << c.text << " lies below the box";
      shown.push_back(c.text);
    }
  }
  EXPECT_EQ(shown, printed);

  // One line more than fits: the oldest goes.
  const int fitting = (bottom - top) / pitch;
  for (int n = 0; n < fitting - 3; ++n) {
    s.console_printf("line %d", n);
  }
  frame();
  shown.clear();
  for (const gfx::DrawCall& c : recording().calls()) {
    if (c.kind == gfx::CallKind::text && c.clip.y == top && c.clip.y + c.clip.height == bottom + 1) {
      shown.push_back(c.text);
    }
  }
  ASSERT_EQ(static_cast<int>(shown.size()), fitting) << testing::PrintToString(shown);
  EXPECT_EQ(shown.front(), printed[1]);
  EXPECT_EQ(shown.back(), "line " + std::to_string(fitting - 4));
  s.console_shown = 0;
  s.clear_console();
}

TEST_F(FrameRenderer, ArenaExhaustionEndsTheFrameWithOneWarning)
{
  load_phase_plot(0, 500, 1.0, [](int i) { return 1e-12 * i; });
  ConsoleCapture console;
  render_arena_limit = 1024;   // less than one column array
  const char* warning = "Out of frame memory";
  auto warnings = [&] {
    const std::string text = console.take();
    int n = 0;
    for (size_t at = text.find(warning); at != std::string::npos; at = text.find(warning, at + 1)) {
      ++n;
    }
    return n;
  };
  for (int i = 0; i < 3; ++i) {
    frame();
  }
  EXPECT_EQ(warnings(), 1);
  render_arena_limit = RENDER_ARENA_SIZE;
  frame();
  EXPECT_EQ(warnings(), 0);
  render_arena_limit = 1024;
  last_warning_ms = 0;
  frame();
  frame();
  EXPECT_EQ(warnings(), 1);
}

TEST_F(FrameRenderer, LegendFieldsSwitchOnTheSpotCursorAndTheIntegratedNoise)
{
  load_phase_plot(0, 500, 1.0, [](int i) { return 1e-12 * i; });
  INI_spot_time = 100;
  const gfx::Argb spot = COLOR_SPOT_CURSOR;
  auto spot_texts = [&] {
    std::vector<std::string> out;
    for (const gfx::DrawCall& c : recording().calls()) {
      if (c.kind == gfx::CallKind::text && c.colour == spot) {
        out.push_back(c.text);
      }
    }
    return out;
  };
  frame();
  EXPECT_FALSE(ps->spot_cursor_active);
  EXPECT_TRUE(lines_in(spot).empty());
  EXPECT_FALSE(ps->int_noise_any);

  add_legend_field("Spot Cursor", 0x37000001);
  add_legend_field("RMS Time Jitter", 0x38000001);
  rebuild_legend_fields(false);
  frame();
  EXPECT_TRUE(ps->spot_cursor_active);
  EXPECT_TRUE(ps->int_noise_any);
  EXPECT_THAT(ps->int_noise_shown, ::testing::ElementsAre(false, false, true, false, false));
  // Dashes down the column of 100 s, the header naming the time, the plot's value at it.
  const std::vector<gfx::DrawCall> dashes = lines_in(spot);
  ASSERT_GT(dashes.size(), 5u);
  const int column = graph_pane->x0 + static_cast<int>(lin_x_to_pixel(100.0));
  for (const gfx::DrawCall& d : dashes) {
    EXPECT_EQ(d.points[0].x, column);
  }
  const std::vector<std::string> headers = spot_texts();
  ASSERT_EQ(headers.size(), 1u);
  EXPECT_EQ(headers[0].rfind("Phase at ", 0), 0u) << headers[0];
  const int cell = legend_field_column[LF_SPOT_CURSOR];
  ASSERT_GE(cell, 0);
  EXPECT_NE(std::string(legend_table.rows[0].cell(cell)).find("1E-10s"), std::string::npos)
      << legend_table.rows[0].cell(cell);

  // Without a graph to read it from there is no spot cursor.
  INI_measurement = 'P';
  frame();
  EXPECT_FALSE(ps->spot_cursor_active);
}

TEST_F(FrameRenderer, DraggedRectangleCrawlsOverTheSavedFrame)
{
  FakeClocks clocks;
  load_phase_plot(0, 500, 1.0, [](int i) { return 1e-12 * i; });
  frame();
  ASSERT_TRUE(ps->graph_valid);
  const int gx = graph_pane->x0;
  const int gy = graph_pane->y0;
  using Kind = ui::WindowEventKind;
  mouse(Kind::left_button_down, gx + 100, gy + 50, 0);
  mouse(Kind::mouse_move, graph_pane->x1 + 20, gy + 80, ui::MOD_LEFT_BUTTON);   // right of the graph
  ASSERT_EQ(ps->drag_mode, 4);

  const gfx::Argb solid = COLOR_SELECTION_2;
  const gfx::Argb dashed = COLOR_SELECTION_1;
  frame(FRAME_DRAG);
  const auto& calls = recording().calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front().kind, gfx::CallKind::surface);   // the saved frame, nothing recomputed
  EXPECT_TRUE(std::none_of(calls.begin(), calls.end(), [](const gfx::DrawCall& c) { return c.kind == gfx::CallKind::clear; }));
  // The phase view's Y is locked: a full-height band from the press column to the graph's edge.
  const std::vector<gfx::DrawCall> edges = lines_in(solid);
  ASSERT_EQ(edges.size(), 4u);
  int x_lo = INT_MAX, x_hi = INT_MIN, y_lo = INT_MAX, y_hi = INT_MIN;
  for (const gfx::DrawCall& e : edges) {
    for (const gfx::Point& p : e.points) {
      x_lo = std::min(x_lo, p.x);
      x_hi = std::max(x_hi, p.x);
      y_lo = std::min(y_lo, p.y);
      y_hi = std::max(y_hi, p.y);
    }
  }
  EXPECT_EQ(x_lo, gx + 100);
  EXPECT_EQ(x_hi, graph_pane->x1);
  EXPECT_EQ(y_lo, gy);
  EXPECT_EQ(y_hi, graph_pane->y1);
  std::vector<gfx::DrawCall> dashes = lines_in(dashed);
  ASSERT_EQ(dashes.size(), 4u);
  const float offset = dashes[0].pen.dash_offset;
  EXPECT_EQ(dashes[0].pen.dashes[0], 6.0f);
  EXPECT_EQ(offset, static_cast<float>((time_get_time() >> 6) % 12));
  clocks.advance_ms(64);
  frame(FRAME_DRAG);
  dashes = lines_in(dashed);
  ASSERT_EQ(dashes.size(), 4u);
  EXPECT_EQ(dashes[0].pen.dash_offset, static_cast<float>((static_cast<int>(offset) + 1) % 12));

  // Selecting with Shift in the phase-noise view: one line from the press point to the pointer.
  INI_measurement = 'P';
  mouse(Kind::mouse_move, gx + 300, gy + 120, ui::MOD_LEFT_BUTTON | ui::MOD_SHIFT);
  frame(FRAME_DRAG);
  const std::vector<gfx::DrawCall> line = lines_in(solid);
  ASSERT_EQ(line.size(), 1u);
  EXPECT_EQ(line[0].points[0], (gfx::Point{gx + 100, gy + 50}));
  EXPECT_EQ(line[0].points[1], (gfx::Point{gx + 300, gy + 120}));
  EXPECT_EQ(lines_in(dashed).size(), 1u);
}

// The whole frame on the Qt back-end: painted, with the status line at the bottom.
class QtFrame : public FrameRenderer {
protected:
  gfx::SurfaceFactory factory() override { return gfx::image_surface_factory(); }
};

TEST_F(QtFrame, FrameIsPaintedWithItsStatusLine)
{
  load_phase_plot(0, 2000, 1.0, [](int i) { return 1e-9 * std::sin(i * 0.01); });
  render_frame(ps.get(), FRAME_ALL);
  const gfx::Surface& image = *frame_window->surface;
  EXPECT_EQ(image.pixel(client_width / 2, 5), COLOR_WINDOW_BKGND);
  const int status_y = client_height - line_pitch / 2;
  int background = 0;
  int text = 0;
  for (int x = 0; x < client_width / 2; ++x) {
    const gfx::Argb p = image.pixel(x, status_y);
    background += p == COLOR_STATUS_LINE_BKGND;
    text += p != COLOR_STATUS_LINE_BKGND;
  }
  EXPECT_GT(background, client_width / 4);
  EXPECT_GT(text, 10);   // "Plot 1 of 1 selected"
  EXPECT_EQ(image.pixel(client_width / 2, client_height - line_pitch), COLOR_STATUS_LINE_BORDER);
}

// A client area too large for memory to hold its surface: the failure is reported and the frame
// draws nothing instead of stopping the program.
class FrameWithoutSurface : public FrameRenderer {
protected:
  gfx::SurfaceFactory factory() override
  {
    return [](int width, int height) -> std::unique_ptr<gfx::Surface> {
      if (width > 1100)
        return nullptr;
      return gfx::recording_surface_factory()(width, height);
    };
  }
};

TEST_F(FrameWithoutSurface, IsReportedAndTheFrameDrawsNothing)
{
  ConsoleCapture console;
  layout_main_window_for_client(1200, 800);
  EXPECT_EQ(frame_window->surface, nullptr);
  EXPECT_THAT(std::string(alert_text), testing::HasSubstr("No drawing surface of 1200 x 800 pixels could be made"));
  load_phase_plot(0, 2000, 1.0, [](int i) { return 1e-9 * std::sin(i * 0.01); });
  render_frame(ps.get(), FRAME_ALL);
  pane_clear(*main_pane, COLOR_WINDOW_BKGND);
  pane_set_pixel(*main_pane, 10, 10, COLOR_WINDOW_BKGND);
  EXPECT_EQ(pane_get_pixel(*main_pane, 10, 10), 0xFF000000u) << "no pixel to read";
  pane_copy(*main_pane, *saved_frame_pane);
  pane_blit(*main_pane);
  // No picture is saved in place of the frame that was never drawn.
  const std::string path = testing::TempDir() + "no_surface_frame_" + std::to_string(getpid());
  std::filesystem::remove(path);
  for (auto save : {pane_save_tga, pane_save_bmp, pane_save_pcx, pane_save_gif})
    EXPECT_FALSE(save(*main_pane, path.c_str()));
  EXPECT_FALSE(pane_save_png(*main_pane, path.c_str()));
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
