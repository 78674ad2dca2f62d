// The side tables of the deviation, phase and frequency views, the integrated-noise scale columns
// of view P and the segment boxes, on recorded drawing calls.
#include "render/plot/graph_tables.h"
#include "render/plot/integrated_noise_table.h"
#include "render/plot/side_tables.h"

#include "model/bin_array.h"
#include "model/noise_group.h"
#include "plot_test_support.h"
#include "platform/dsp/frequency_text.h"
#include "render/plot/frame_renderer.h"
#include "render/plot/graph_interaction.h"
#include "render/plot/progress_lines.h"
#include "render/window_layer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <set>

namespace {

class GraphSideTables : public PlotDrawing {
protected:
  void SetUp() override
  {
    PlotDrawing::SetUp();
    INI_table = 1;
    plot_state.graph_valid = true;
    saved_freq_hz = INI_freq_Y_Hz;
    saved_label_exp = INI_tau_label_exp;
    saved_tick_marks = INI_tick_marks;
    INI_freq_Y_Hz = 0;
    INI_tau_label_exp = 0;
    INI_tick_marks = 0;
  }
  void TearDown() override
  {
    INI_freq_Y_Hz = saved_freq_hz;
    INI_tau_label_exp = saved_label_exp;
    INI_tick_marks = saved_tick_marks;
    plot_state.drag_mode = 0;
    plot_state.side_table = false;
    std::fill_n(plot_state.int_noise_shown, N_INT_NOISE_FIELDS, false);
    PlotDrawing::TearDown();
  }

  // The text drawn at x in the colour, in drawing order.
  static std::vector<std::string> texts_at(int x, uint32_t colour)
  {
    std::vector<std::string> out;
    for (const gfx::DrawCall& call : recording().calls()) {
      if (call.kind == gfx::CallKind::text && call.colour == colour && static_cast<int>(call.x) == x) {
        out.push_back(call.text);
      }
    }
    return out;
  }
  static const gfx::DrawCall* find_centred(const std::string& text)
  {
    for (const gfx::DrawCall& call : recording().calls()) {
      if (call.kind == gfx::CallKind::text_centred && call.text == text) {
        return &call;
      }
    }
    return nullptr;
  }
  // A fitted frequency or phase trace of n points at tau0 over the whole range.
  static void fit(PLOT_TRACES& t, double tau0, int n, double origin, double slope_per_sample)
  {
    t.tau0 = tau0;
    t.LIN.n = n;
    t.LIN.x_first = 0;
    t.LIN.x_last = (n - 1) * tau0;
    t.LIN.sx0 = 0;
    t.LIN.sx1 = n - 1;
    t.LIN.fit = true;
    t.LIN.fit_y0 = origin;
    t.LIN.slope = slope_per_sample;
  }

  // The slot's deviation trace: sigma 1e-11, 3.5e-12 and 1.25e-12 at tau 1, 10 and 100 s.
  void give_sigma_trace(int slot)
  {
    PLOT_TRACES& t = plot_state.traces[slot];
    t.n_dev_traces = 1;
    t.dev[0] = {sigma_taus, sigma_values, nullptr, sigma_counts, nullptr, 1, 0};
  }
  double sigma_tau[3] = {1, 10, 100};
  double sigma_value[3] = {1e-11, 3.5e-12, 1.25e-12};
  double* sigma_taus[1] = {sigma_tau};
  double* sigma_values[1] = {sigma_value};
  int sigma_counts[1] = {3};

  int32_t saved_freq_hz = 0;
  int32_t saved_label_exp = 0;
  int32_t saved_tick_marks = 0;
  const int xs = 700;   // side_table_x of the fixture
};

TEST_F(GraphSideTables, SigmaTableOfTheSelectedPlot)
{
  INI_measurement = 'a';
  load_plot(3, 0);
  give_sigma_trace(3);

  draw_side_tables(&plot_state);

  const uint32_t colour = plot_state.colors[PC_TRACE_1];
  const int u = main_font_px;
  EXPECT_EQ(texts_at(xs + 12 * u, plot_state.colors[PC_BLACK_TEXT]), std::vector<std::string>{"Sigma(Tau)"});
  EXPECT_EQ(texts_at(xs + 2 * u, colour), (std::vector<std::string>{"1s", "10s", "100s"}));
  EXPECT_EQ(texts_at(xs + 12 * u, colour), (std::vector<std::string>{"1.00E-11", "3.50E-12", "1.25E-12"}));

  // Nothing without INI_table or while the graph is not valid.
  for (int variant = 0; variant < 2; ++variant) {
    recording().forget_calls();
    INI_table = variant;
    plot_state.graph_valid = variant == 0;
    draw_side_tables(&plot_state);
    EXPECT_TRUE(recording().calls().empty());
  }
}

// The progress line of a run shares the column with the side table: it starts below the table
// and never covers the table's header.
TEST_F(GraphSideTables, ProgressLineStaysClearOfTheSigmaTable)
{
  INI_measurement = 'a';
  SOURCE& run = load_plot(3, 0);
  run.tau0 = 0.1;
  run.record_length = 100;
  run.n_records = 1;
  ASSERT_TRUE(run.create_phase_records());
  for (int i = 0; i < 40; ++i) {
    run.P[0]->add_sample(i * 1e-9, FullMode::refuse, false);
  }
  run.command = CMD_ACQUIRE;
  run.state = STATE_WORKING;
  give_sigma_trace(3);
  plot_state.side_table = true;

  draw_side_tables(&plot_state);
  draw_overlay_lines(&plot_state, plot_state.overlay_top, FRAME_PROGRESS, -1, -1);

  const gfx::Rect* badge = nullptr;
  const gfx::DrawCall* header = nullptr;
  const gfx::Rect* last_fill = nullptr;
  for (const gfx::DrawCall& call : recording().calls()) {
    if (call.kind == gfx::CallKind::fill_rect) {
      last_fill = &call.rect;
    } else if (call.kind == gfx::CallKind::text && call.text.rfind("Acquiring (", 0) == 0) {
      badge = last_fill;
    } else if (call.kind == gfx::CallKind::text && call.text == "Sigma(Tau)") {
      header = &call;
    }
  }
  ASSERT_NE(badge, nullptr);
  ASSERT_NE(header, nullptr);
  const gfx::Rect header_box{static_cast<int>(header->x), static_cast<int>(header->y),
                             kwl_text_width_px(header->text.c_str(), main_font, false), main_font_em_px};
  const bool apart = badge->x + badge->width <= header_box.x || header_box.x + header_box.width <= badge->x ||
                     badge->y + badge->height <= header_box.y || header_box.y + header_box.height <= badge->y;
  EXPECT_TRUE(apart) << "badge " << badge->x << "," << badge->y << " " << badge->width << "x" << badge->height
                     << ", header " << header_box.x << "," << header_box.y << " " << header_box.width << "x"
                     << header_box.height;
}

TEST_F(GraphSideTables, SigmaTableTellsItsRowsApart)
{
  // The bins of the default density from 1 x tau0 up: below 2.2 s every tenth of a second has a
  // bin, which whole-second labels would call "1s" five times and "2s" eight times.
  INI_measurement = 'a';
  load_plot(3, 0);
  place(*overlay_pane, 0, 80, 1023, 80 + 2000);   // room for every row
  for (const double tau0 : {0.1, 0.01}) {
    SCOPED_TRACE(tau0);
    std::vector<double> tau;
    for (int m = 1; m * tau0 <= 12.5; m = BIN_ARRAY::next_m(29, m)) {
      tau.push_back(m * tau0);
    }
    std::vector<double> sigma(tau.size(), 1e-11);
    double* taus[] = {tau.data()};
    double* sigmas[] = {sigma.data()};
    int counts[] = {static_cast<int>(tau.size())};
    PLOT_TRACES& t = plot_state.traces[3];
    t.n_dev_traces = 1;
    t.dev[0] = {taus, sigmas, nullptr, counts, nullptr, 1, 0};
    recording().forget_calls();

    draw_side_tables(&plot_state);

    const std::vector<std::string> rows = texts_at(xs + 2 * main_font_px, plot_state.colors[PC_TRACE_1]);
    ASSERT_EQ(rows.size(), tau.size());
    EXPECT_EQ(std::set<std::string>(rows.begin(), rows.end()).size(), rows.size());
    const auto row_of = [&](double seconds) {
      const auto at = std::find_if(tau.begin(), tau.end(), [&](double v) { return std::fabs(v - seconds) < 1e-9; });
      return rows[static_cast<size_t>(at - tau.begin())];
    };
    // Rows whose labels differ keep them; rows whose labels would read alike show three decimals.
    EXPECT_EQ(row_of(tau0), tau0 == 0.1 ? "0.1s" : "0.01s");
    EXPECT_EQ(row_of(0.9), "0.9s");
    EXPECT_EQ(row_of(1.0), "1s");
    EXPECT_EQ(row_of(1.1), "1.1s");
    EXPECT_EQ(row_of(1.4), "1.4s");
    EXPECT_EQ(row_of(1.5), "1.5s");
    EXPECT_EQ(row_of(2.2), "2.2s");
    EXPECT_EQ(row_of(2.4), "2.4s");
    EXPECT_EQ(row_of(10), "10s");
    EXPECT_EQ(row_of(11), "11s");
  }
}

TEST_F(GraphSideTables, OriginAndSlopeOfEveryFittedPlot)
{
  INI_measurement = 'w';
  load_plot(0, 0);
  load_plot(4, 1);
  load_plot(5, 2);   // drawn but not fitted: no row
  fit(plot_state.traces[0], 0.5, 100, 1e-9, 2e-12);
  fit(plot_state.traces[4], 1.0, 100, -2.5e-9, -3e-13);

  draw_side_tables(&plot_state);

  const int u = main_font_px;
  EXPECT_NE(find_text("Origin"), nullptr);
  EXPECT_EQ(find_text("Slope (sec/sec)")->x, xs + 13 * u);
  // The slope per sample divided by the sample interval.
  EXPECT_EQ(texts_at(xs + 3 * u, plot_state.colors[PC_TRACE_1]), std::vector<std::string>{"+1.00E-09"});
  EXPECT_EQ(texts_at(xs + 13 * u, plot_state.colors[PC_TRACE_1]), std::vector<std::string>{"+4.00E-12"});
  EXPECT_EQ(texts_at(xs + 13 * u, plot_state.colors[PC_TRACE_1 + 1]), std::vector<std::string>{"-3.00E-13"});
  EXPECT_TRUE(texts_at(xs + 3 * u, plot_state.colors[PC_TRACE_1 + 2]).empty());
}

TEST_F(GraphSideTables, DriftAndFrequencyAveragesOfViewF)
{
  INI_measurement = 'f';
  load_plot(0, 0);
  PLOT_TRACES& t = plot_state.traces[0];
  fit(t, 1.0, 7201, 1e-12, 1e-16);   // two hours: the second drift is per hour
  t.ref_freq = 10e6;
  const FREQ_AVERAGE entries[] = {{1, 1, 10e6 + 1e-6}, {3, 3, -5}, {10, 10, 2e12}};
  std::copy(std::begin(entries), std::end(entries), t.freq_avg);
  t.n_freq_avg = 3;

  draw_side_tables(&plot_state);

  const int u = main_font_px;
  const uint32_t black = plot_state.colors[PC_BLACK_TEXT];
  const uint32_t colour = plot_state.colors[PC_TRACE_1];
  EXPECT_EQ(texts_at(xs + 18 * u, black), std::vector<std::string>{"Drift (per sec)"});
  EXPECT_EQ(texts_at(xs + 34 * u, black), std::vector<std::string>{"Drift (per hr)"});
  EXPECT_EQ(texts_at(xs, black),
            std::vector<std::string>{"    Avg Time (s)                      Freq (Hz) at 7200s"});
  EXPECT_EQ(texts_at(xs + 3 * u, colour), (std::vector<std::string>{"+1.00E-12", "1", "3", "10"}));
  EXPECT_EQ(texts_at(xs + 18 * u, colour),
            (std::vector<std::string>{"+1.00E-16", "10 000 000.000 001 000", "*** UNDERRANGE ***", "*** OVERRANGE ***"}));
  EXPECT_EQ(texts_at(xs + 34 * u, colour)[0], "+3.60E-13");
  EXPECT_EQ(texts_at(xs + 34 * u, colour)[1], "+1.00E-13");

  // In hertz, with exponent labels, over a shorter range.
  recording().forget_calls();
  INI_freq_Y_Hz = 1;
  INI_tau_label_exp = 1;
  fit(t, 1.0, 60, 1e-3, 1e-6);
  draw_side_tables(&plot_state);
  EXPECT_NE(find_text("Drift (Hz/sec)"), nullptr);
  EXPECT_NE(find_text("Drift (Hz/min)"), nullptr);
  EXPECT_NE(find_text("3E+00"), nullptr);
}

// Whatever table a view shows in the side column, the overlay lines that follow it (a run's
// progress, the noise tables) start below its last row.
TEST_F(GraphSideTables, EveryTableMovesTheOverlayLineBelowItself)
{
  struct VIEW_CASE {
    int view;
    const char* header;
  };
  for (const VIEW_CASE& c : {VIEW_CASE{'a', "Sigma(Tau)"}, VIEW_CASE{'p', "Origin"}, VIEW_CASE{'w', "Origin"},
                             VIEW_CASE{'f', "Drift (per sec)"}}) {
    INI_measurement = c.view;
    load_plot(0, 0);
    PLOT_TRACES& t = plot_state.traces[0];
    give_sigma_trace(0);
    fit(t, 1.0, 100, 1e-9, 1e-12);
    t.ref_freq = 10e6;
    t.freq_avg[0] = {1, 1, 10e6};
    t.n_freq_avg = 1;
    recording().forget_calls();
    const int top = 40;
    plot_state.overlay_top = top;

    draw_side_tables(&plot_state);

    ASSERT_NE(find_text(c.header), nullptr) << static_cast<char>(c.view);
    int lowest = top;   // in the pane's own y, as overlay_top is
    for (const gfx::DrawCall& call : recording().calls()) {
      if (call.kind == gfx::CallKind::text) {
        lowest = std::max(lowest, static_cast<int>(call.y) - overlay_pane->y0 + main_font_em_px);
      }
    }
    EXPECT_GE(plot_state.overlay_top, lowest) << static_cast<char>(c.view);
  }
}

class IntegratedNoiseTable : public GraphSideTables {
protected:
  void SetUp() override
  {
    GraphSideTables::SetUp();
    INI_measurement = 'P';
    axis_x_lo_decade = 0;
    axis_x_hi_decade = 6;
    axis_y_min = -180;
    axis_y_max = -80;   // ten 10-dB divisions
    load_plot(2, 0);
    source = &sources[2];
    NOISE_GROUP& g = plot_state.traces[2].XPN;
    g.int_lo = 4000;   // about 6 Hz
    g.int_hi = 6000;   // about 1.6 kHz
    g.int_valid = true;
    for (int k = 0; k < N_INTEGRATED; ++k) {
      g.int_min[k] = DBL_MAX;
      g.int_max[k] = -DBL_MAX;
    }
    for (int c = g.int_lo; c <= g.int_hi; ++c) {
      g.int_offset[c] = noise_grid_offset(c);
      const double share = static_cast<double>(g.int_hi - c) / (g.int_hi - g.int_lo);
      g.integrated[INT_JITTER][c] = 1e-12 * (1 + share);
      g.integrated[INT_SSB_DB][c] = -90;   // flat: skipped
      for (int k : {INT_JITTER, INT_SSB_DB}) {
        g.int_min[k] = std::min(g.int_min[k], g.integrated[k][c]);
        g.int_max[k] = std::max(g.int_max[k], g.integrated[k][c]);
      }
    }
    plot_state.int_noise_shown[2] = true;   // RMS Time Jitter
    plot_state.int_noise_shown[3] = true;   // SSB Carrier/Noise
  }

  SOURCE* source = nullptr;
};

TEST_F(IntegratedNoiseTable, ScaleRangePaddedByHalfADivision)
{
  struct CASE {
    double min, max;
    double lo, hi;
  };
  const CASE cases[] = {{0.2, 0.8, 0.17, 0.83}, {2, 8, 1.7, 8.3}, {0.01, 5, 0, 5.2495}, {-3, -1, -3.1, -0.9}};
  for (const CASE& c : cases) {
    INT_NOISE_SCALE s;
    ASSERT_TRUE(int_noise_scale(c.min, c.max, 10, &s));
    EXPECT_NEAR(s.lo, c.lo, 1e-12);
    EXPECT_NEAR(s.hi, c.hi, 1e-12);
    // The padded range fills the main axis.
    EXPECT_NEAR(s.scale * s.lo + s.shift, axis_y_min, 1e-9);
    EXPECT_NEAR(s.scale * s.hi + s.shift, axis_y_max, 1e-9);
  }
  INT_NOISE_SCALE s;
  EXPECT_FALSE(int_noise_scale(1, 1, 10, &s));
}

TEST_F(IntegratedNoiseTable, ShownFigureOnItsScaleColumnAndInItsExportBuffer)
{
  draw_integrated_noise_table(&plot_state, arena);

  // The flat SSB figure is skipped, so the jitter takes the first column and colour.
  const uint32_t colour = plot_state.colors[PC_AUX_1];
  const gfx::DrawCall* title = find_centred("RMS Time Jitter (s)");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->colour, colour);
  EXPECT_EQ(title->angle, 270);
  EXPECT_EQ(find_centred("SSB Carrier/Noise (dB)"), nullptr);
  const int left = chart_pane->x1 + small_font_px;
  const std::vector<std::string> labels = texts_at(left + 2, colour);
  ASSERT_EQ(labels.size(), 11u);
  EXPECT_EQ(labels.front(), "9.5E-13");
  EXPECT_EQ(labels[1], "1.1E-12");   // "%.01lE": 1.05E-12 shown with one decimal
  EXPECT_EQ(labels.back(), "2E-12");
  int halo = 0;
  int trace = 0;
  for (const gfx::DrawCall& call : recording().calls()) {
    halo += call.kind == gfx::CallKind::polyline && call.pen.colour == 0xFFFFFFFF && call.pen.width == 6.0f;
    trace += call.kind == gfx::CallKind::polyline && call.pen.colour == colour && call.pen.width == 2.0f;
  }
  EXPECT_EQ(halo, 1);
  EXPECT_EQ(trace, 1);

  // The export buffer gives back the figure where the trace was drawn, DBL_MAX elsewhere.
  const DISPLAY_TRACE& jitter = source->display_traces[TRACE_RMS_JITTER];
  ASSERT_EQ(jitter.count, graph_width);
  EXPECT_EQ(jitter.value[0], DBL_MAX);
  const int middle = graph_width / 2;   // about 1 kHz
  EXPECT_NEAR(jitter.offset[middle], 1000, 20);
  const NOISE_GROUP& g = plot_state.traces[2].XPN;
  EXPECT_NEAR(jitter.value[middle], g.integrated[INT_JITTER][noise_trace_index_at(g, jitter.offset[middle], nullptr)],
              0.01e-12);
  EXPECT_EQ(source->display_traces[TRACE_SSB_CARRIER_NOISE].count, 0);
}

TEST_F(IntegratedNoiseTable, ReadoutOfTheDragTheSelectionOrThePointer)
{
  struct CASE {
    const char* name;
    int drag_mode;
    int select_view;
    int pointer_column;
    std::vector<std::string> lines;
    int active = 1;
  };
  // The drag spans 431 of the graph's 479 rows, so 431 / 479 of the padded range of 1.1e-12 s; the
  // selection runs from 2e-12 s at grid index 4000 to 1.5e-12 s at 5000; at about 1 kHz the
  // figure is 1.08e-12 s.
  char at_middle[64];
  std::snprintf(at_middle, sizeof at_middle, "@ %s",
                coarse_freq_printf(pixel_to_log_x_raw(graph_width / 2), nullptr, 0));
  const CASE cases[] = {
      {"drag", 4, '0', -100, {"d=9.9E-13s"}},
      {"selection", 0, 'P', -100, {"d=5E-13s"}},
      {"pointer", 0, '0', graph_width / 2, {at_middle, "1.1E-12 s"}},
      {"pointer off the range", 0, '0', 10, {}},
      {"pointer while another application has the mouse", 0, '0', graph_width / 2, {}, 0},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    recording().forget_calls();
    plot_state.drag_mode = c.drag_mode;
    plot_state.drag_rect = {0, 455, 10, 24};
    plot_state.select_view = c.select_view;
    plot_state.selection.x0 = noise_grid_offset(4000);
    plot_state.selection.x1 = noise_grid_offset(5000);
    plot_pointer_x = graph_pane->x0 + c.pointer_column;
    plot_pointer_y = graph_pane->y0 + 100;
    kwl_active = c.active;
    draw_integrated_noise_table(&plot_state, arena);
    std::vector<std::string> lines;
    for (const gfx::DrawCall& call : recording().calls()) {
      if (call.kind == gfx::CallKind::text_centred && call.angle == 0) {
        lines.push_back(call.text);
      }
    }
    EXPECT_EQ(lines, c.lines);
  }
  plot_state.select_view = '0';
  plot_pointer_x = plot_pointer_y = 0;
  kwl_active = 0;
}

TEST_F(GraphSideTables, SegmentBoxesShowEachStageCorrelations)
{
  INI_measurement = 'P';
  axis_x_lo_decade = 0;
  axis_x_hi_decade = 6;
  NOISE_STAGE_VIEW stages[3] = {};
  stages[0] = {0, true, nullptr, 1, 100, 100, nullptr, nullptr};
  stages[1] = {1, true, nullptr, 100, 1e5, 0, nullptr, nullptr};   // nothing averaged yet
  stages[2] = {2, true, nullptr, 1e5, 1e6, 1000, nullptr, nullptr};
  PLOT_TRACES& t = plot_state.traces[0];
  t.stages = stages;
  t.n_stages = 3;
  t.show_segments = true;

  draw_segment_boxes(&plot_state, t);

  const gfx::DrawCall* first = find_text("NCorr=100");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->colour, plot_state.colors[PC_TRACE_1]);
  EXPECT_NE(find_text("(10.0 dB)"), nullptr);
  const gfx::DrawCall* last = find_text("NCorr=1000");
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->colour, plot_state.colors[PC_TRACE_1 + 2]);
  EXPECT_NE(find_text("(15.0 dB)"), nullptr);
  EXPECT_EQ(find_text("NCorr=0"), nullptr);
  // Each box over its stage's span: 1 .. 100 Hz is the first third of six decades.
  EXPECT_LT(first->x, graph_pane->x0 + graph_width / 3);
  EXPECT_GT(last->x, graph_pane->x0 + graph_width * 5 / 6 - 100);

  recording().forget_calls();
  t.show_segments = false;
  draw_segment_boxes(&plot_state, t);
  EXPECT_TRUE(recording().calls().empty());
}

}  // namespace
