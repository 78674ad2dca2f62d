#include "render/plot/graph_composition.h"

#include "model/phase_record.h"
#include "plot_test_support.h"
#include "render/plot/progress_lines.h"

#include "platform/sys/clocks.h"

#include <memory>

namespace {

using GraphComposition = PlotDrawing;

void give_phase_record(SOURCE& s, double tau0, int capacity, int points)
{
  s.tau0 = tau0;
  s.P[0] = std::make_unique<PHASE_RECORD>(tau0, capacity);
  for (int i = 0; i < points; ++i) {
    s.P[0]->add_sample(1e-9 * i, FullMode::slide, false);
  }
}

TEST_F(GraphComposition, ExplanationLinesOfAViewWithoutData)
{
  struct CASE {
    int view;
    int trace_history;
    const char* line;
  };
  const CASE cases[] = {
      {'P', 1, "This plot contains xDEV/phase/frequency data only -- no phase noise or AM noise records"},
      {'a', 1, "Insufficient data to render the selected deviation trace"},
      {'a', 4, "Insufficient data to render the selected deviation trace with Trace History = 4"},
      {'f', 1, "Insufficient phase data"},
  };
  SOURCE& phase = load_plot(2, 0);
  give_phase_record(phase, 1.0, 16, 2);
  SOURCE& hidden = load_plot(5, 1);
  hidden.visible = 0;
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.line);
    recording().forget_calls();
    INI_measurement = c.view;
    phase.trace_history = c.trace_history;
    plot_state.graph_valid = false;
    plot_state.overlay_top = 0;

    draw_graph(&plot_state, arena);

    const gfx::DrawCall* line = find_text(c.line);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->colour, plot_state.colors[PC_TRACE_1]);
    const gfx::DrawCall* off = find_text("This plot has visibility turned off -- use 'v' to render");
    ASSERT_NE(off, nullptr);
    EXPECT_EQ(off->colour, plot_state.colors[PC_TRACE_1 + 1]);
    // One line per plot, each main_font_em_px + 2 below the previous one.
    EXPECT_EQ(off->y - line->y, main_font_em_px + 2);
    EXPECT_EQ(plot_state.overlay_top, 2 * (main_font_em_px + 2));
  }
}

TEST_F(GraphComposition, TitlesAndTheAveragingWindow)
{
  struct CASE {
    int view;
    double avg_secs;
    const char* text;
  };
  const CASE cases[] = {
      {'p', 0, "Averaging window: Per-pixel"},
      {'p', 1.0005, "Averaging window: 1 second"},
      {'f', 2.5, "Averaging window: 2.5 seconds"},
  };
  load_plot(0, 0);
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.text);
    recording().forget_calls();
    INI_measurement = c.view;
    INI_avg_secs = c.avg_secs;
    plot_state.graph_valid = true;
    draw_graph(&plot_state, arena);
    EXPECT_NE(find_text(c.text), nullptr);
  }
  char title[256];
  plot_state.hat_active = true;
  plot_state.hat_source_count = 3;
  graph_title_text(&plot_state, 'h', title, sizeof title);
  EXPECT_STREQ(title, "Hadamard Deviation (3-cornered hat)");
  plot_state.hat_active = false;
  plot_state.zero_based = true;
  graph_title_text(&plot_state, 'p', title, sizeof title);
  EXPECT_STREQ(title, "Phase Difference (Zero-based)");
  plot_state.zero_based = false;

  // A letter without a title draws no title and no background.
  recording().forget_calls();
  INI_measurement = 'x';
  draw_graph(&plot_state, arena);
  for (const gfx::DrawCall& call : recording().calls()) {
    EXPECT_NE(call.kind, gfx::CallKind::text);
    EXPECT_NE(call.kind, gfx::CallKind::clear);
  }
  // The deviation title is set in pieces, the subscript lower.
  recording().forget_calls();
  INI_measurement = 'a';
  draw_graph(&plot_state, arena);
  const gfx::DrawCall* lead = find_text("Allan Deviation \xCF\x83");
  const gfx::DrawCall* subscript = find_text("y");
  ASSERT_NE(lead, nullptr);
  ASSERT_NE(subscript, nullptr);
  EXPECT_EQ(subscript->y - lead->y, main_font_em_px / 2);
  EXPECT_NE(find_text("(\xCF\x84)"), nullptr);
}

int64_t fake_ms = 0;
int64_t fake_monotonic_ms() { return fake_ms; }

TEST_F(GraphComposition, ProgressLineTexts)
{
  const CLOCK_SOURCES previous = set_clock_sources({fake_monotonic_ms, nullptr, nullptr});
  struct CASE {
    int command, state, view;
    double tau0;
    int capacity, points;   // capacity -1: no phase record
    const char* text;       // null: no line
  };
  const CASE cases[] = {
      {CMD_LOAD, STATE_WORKING, 'a', 1, -1, 0, "Loading . . ."},
      {CMD_LOAD, STATE_WORKING, 'a', 1, 200, 50, "Loading (25%) . . ."},
      {CMD_LOAD, STATE_WORKING, 'a', 1, 0, 0, "Loading . . ."},
      {CMD_REFRESH, STATE_WORKING, 'a', 1, 10, 5, "Refreshing (0%) . . ."},
      {CMD_REFRESH, STATE_WORKING, 'p', 1, 10, 5, nullptr},
      {CMD_ACQUIRE, STATE_STARTING, 'a', 1, -1, 0, "Initializing acquisition . . ."},
      {CMD_ACQUIRE, STATE_SETUP, 'a', 1, -1, 0, "Preparing acquisition . . ."},
      {CMD_ACQUIRE, STATE_WORKING, 'a', 1, 100, 3, "Awaiting 4 point(s) . . ."},
      {CMD_ACQUIRE, STATE_WORKING, 'a', 0.1, 100, 3, "Acquiring (0%) . . ."},
      {CMD_ACQUIRE, STATE_WORKING, 'p', 1, 100, 3, "Acquiring (0%) . . ."},
      {CMD_ACQUIRE, STATE_WORKING, 'P', 1, -1, 0, "Acquiring . . ."},
      {CMD_ACQUIRE, STATE_COMPLETE, 'a', 1, -1, 0, nullptr},
      {CMD_IDLE, STATE_IDLE, 'a', 1, -1, 0, nullptr},
  };
  SOURCE& s = sources[4];
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.text != nullptr ? c.text : "none");
    s.P[0].reset();
    if (c.capacity >= 0) {
      give_phase_record(s, c.tau0, c.capacity, c.points);
    }
    s.tau0 = c.tau0;
    s.command = c.command;
    s.state = c.state;
    char text[PROGRESS_TEXT_SIZE] = "";
    bool white = true;
    const bool shown = progress_line_text(s, c.view, text, sizeof text, &white);
    EXPECT_EQ(shown, c.text != nullptr);
    if (c.text != nullptr) {
      EXPECT_STREQ(text, c.text);
    }
    EXPECT_FALSE(white);
  }
  // The trigger wait blinks: white for the first 251 ms of every 500 ms.
  s.command = CMD_ACQUIRE;
  s.state = STATE_AWAITING_TRIGGER;
  const int64_t times[] = {1000, 1250, 1251, 1499, 1500};
  const bool whites[] = {true, true, false, false, true};
  for (int i = 0; i < 5; ++i) {
    fake_ms = times[i];
    char text[PROGRESS_TEXT_SIZE];
    bool white = false;
    ASSERT_TRUE(progress_line_text(s, 'a', text, sizeof text, &white));
    EXPECT_STREQ(text, "Awaiting trigger . . .");
    EXPECT_EQ(white, whites[i]) << times[i];
  }
  set_clock_sources(previous);
}

}  // namespace
