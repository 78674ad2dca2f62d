// The traces step of the graph: the trend line of the phase and frequency views, the N-cornered
// hat and the bandwidth clip of the deviation views, and the integration-limit labels and
// raw-channel traces of the noise views.
#include "render/plot/deviation_traces.h"
#include "render/plot/graph_composition.h"
#include "render/plot/noise_traces.h"

#include "model/noise_group.h"
#include "plot_test_support.h"

#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using gfx::CallKind;

// Puts a setting back when the test ends.
template <class T>
class Restore {
public:
  Restore(T& setting, T value) : setting(setting), saved(setting) { setting = value; }
  ~Restore() { setting = saved; }

private:
  T& setting;
  T saved;
};

class GraphTraceChoices : public PlotDrawing {
protected:
  void SetUp() override
  {
    PlotDrawing::SetUp();
    plot_state.reset_hat();
  }
  void TearDown() override
  {
    plot_state.reset_hat();
    plot_state.int_noise_any = false;
    PlotDrawing::TearDown();
  }

  static std::vector<gfx::DrawCall> polylines(gfx::Argb colour)
  {
    std::vector<gfx::DrawCall> out;
    for (const gfx::DrawCall& call : recording().calls()) {
      if (call.kind == CallKind::polyline && call.pen.colour == colour) {
        out.push_back(call);
      }
    }
    return out;
  }

  // A one-window deviation trace of the given points in the block; the arrays live in the test.
  struct DEVIATION_DATA {
    std::vector<double> tau, sigma, bars;
    double* tau_ptr[1];
    double* sigma_ptr[1];
    double* bar_ptr[1];
    int count[1];
    int style[1];
  };
  void give_deviation_trace(PLOT_TRACES& t, int position, std::vector<double> tau, std::vector<double> sigma)
  {
    auto d = std::make_unique<DEVIATION_DATA>();
    d->tau = std::move(tau);
    d->sigma = std::move(sigma);
    d->bars.assign(d->tau.size(), 2.0);
    d->tau_ptr[0] = d->tau.data();
    d->sigma_ptr[0] = d->sigma.data();
    d->bar_ptr[0] = d->bars.data();
    d->count[0] = static_cast<int>(d->tau.size());
    d->style[0] = STYLE_SOLID;
    t.dev[0] = {d->tau_ptr, d->sigma_ptr, d->bar_ptr, d->count, d->style, 1, 0};
    t.n_dev_traces = 1;
    t.style = STYLE_SOLID;
    t.display_position = position;
    t.color = plot_state.colors[PC_TRACE_1 + position];
    deviation_data.push_back(std::move(d));
  }

  // Deviation view a over tau 0.1 s .. 1000 s and sigma 1e-12 .. 1e-8.
  static void deviation_axes()
  {
    INI_measurement = 'a';
    axis_x_lo_decade = -1;
    axis_x_hi_decade = 3;
    axis_y_lo_decade = -12;
    axis_y_hi_decade = -8;
    plot_state.graph_valid = true;
  }

  std::vector<std::unique_ptr<DEVIATION_DATA>> deviation_data;
};

TEST_F(GraphTraceChoices, TrendLineOfTheSelectedRangeIsDashedInTheBrightenedTraceColour)
{
  struct CASE {
    int trend, residual;
    bool fit;
    bool drawn;
  };
  const CASE cases[] = {
      {1, 0, true, true},
      {0, 0, true, false},
      {1, 1, true, false},
      {1, 0, false, false},
  };
  Restore<int32_t> trend(INI_linear_trend, 0);
  Restore<int32_t> residual(INI_linear_resid, 0);
  load_plot(0, 0);
  INI_measurement = 'p';
  axis_x_min = 0;
  axis_x_max = 800;
  axis_y_min = -1;
  axis_y_max = 1;
  plot_state.graph_valid = true;
  PLOT_TRACES& t = plot_state.traces[0];
  t.color = plot_state.colors[PC_TRACE_1];
  t.style = STYLE_SOLID;
  // A long trace: no copy of the points, yet the fitted line is drawn from its end times.
  t.LIN.n = 200000;
  t.LIN.fit_x0 = 100;
  t.LIN.fit_x1 = 500;
  t.LIN.fit_y0 = -0.5;
  t.LIN.fit_y1 = 0.5;
  const gfx::Argb bright = pale_color(t.color, 2);
  for (const CASE& c : cases) {
    SCOPED_TRACE(testing::Message() << c.trend << c.residual << c.fit);
    recording().forget_calls();
    INI_linear_trend = c.trend;
    INI_linear_resid = c.residual;
    t.LIN.fit = c.fit;
    draw_graph(&plot_state, arena);
    const auto lines = polylines(bright);
    ASSERT_EQ(lines.size(), c.drawn ? 1u : 0u);
    if (c.drawn) {
      const std::vector<gfx::Point> expected = {{graph_pane->x0 + static_cast<int>(lin_x_to_pixel(100)),
                                                 graph_pane->y0 + static_cast<int>(lin_y_to_pixel(-0.5))},
                                                {graph_pane->x0 + static_cast<int>(lin_x_to_pixel(500)),
                                                 graph_pane->y0 + static_cast<int>(lin_y_to_pixel(0.5))}};
      EXPECT_EQ(lines[0].points, expected);
      EXPECT_EQ(lines[0].pen.dashes, (std::array<float, 4>{5, 2, 15, 4}));
    }
  }
  EXPECT_NE(bright, t.color);
}

TEST_F(GraphTraceChoices, HatPairsGiveWayToTheResolvedSources)
{
  Restore<bool> comp(INI_show_comp_sources, false);
  deviation_axes();
  const std::vector<double> tau = {1, 10, 100};
  for (int p = 0; p < 4; ++p) {
    load_plot(p, p);
    give_deviation_trace(plot_state.traces[p], p, tau, {1e-10, 1e-11, 1e-12});
  }
  // Plots 0 to 2 compare sources A-B, B-C and C-A; plot 3 is no pair.
  const int ends[3][2] = {{0, 1}, {1, 2}, {2, 0}};
  for (const char* name : {"A", "B", "C"}) {
    plot_state.hat_sources.add(name);
  }
  for (int p = 0; p < 3; ++p) {
    plot_state.hat_pairs[ends[p][0]][ends[p][1]] = plot_state.hat_pairs[ends[p][1]][ends[p][0]] =
        &plot_state.traces[p];
  }
  for (int k = 0; k < 3; ++k) {
    HAT_SOURCE& h = plot_state.hat_sources[k];
    h.count = 3;
    std::copy(tau.begin(), tau.end(), h.tau);
    h.sigma[0] = 2e-10;
    h.sigma[1] = k == 1 ? 0 : 2e-11;   // not resolved at 10 s: left out
    h.sigma[2] = 2e-12;
  }
  plot_state.hat_source_count = 3;
  plot_state.hat_active = true;

  draw_graph(&plot_state, arena);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const auto lines = polylines(plot_state.colors[PC_TRACE_1 + k]);
    ASSERT_EQ(lines.size(), 1u);   // the source's trace only, heavy and plain
    EXPECT_FALSE(lines[0].pen.hatched);
    EXPECT_FLOAT_EQ(lines[0].pen.width, 1.8f);
    EXPECT_EQ(lines[0].points.size(), k == 1 ? 2u : 3u);
  }
  EXPECT_EQ(polylines(plot_state.colors[PC_TRACE_1 + 3]).size(), 1u);

  // With the original traces shown, each pair comes back hatched under the sources.
  INI_show_comp_sources = true;
  recording().forget_calls();
  draw_graph(&plot_state, arena);
  for (int k = 0; k < 3; ++k) {
    const auto lines = polylines(plot_state.colors[PC_TRACE_1 + k]);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].pen.hatched);
    EXPECT_FALSE(lines[1].pen.hatched);
  }

  // A hat that did not come together hides nothing.
  INI_show_comp_sources = false;
  plot_state.hat_active = false;
  recording().forget_calls();
  draw_graph(&plot_state, arena);
  for (int p = 0; p < 4; ++p) {
    const auto lines = polylines(plot_state.colors[PC_TRACE_1 + p]);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_FALSE(lines[0].pen.hatched);
  }
}

TEST_F(GraphTraceChoices, DeviationTracesAreCutAtHalfTheInverseBandwidth)
{
  Restore<bool> clip(INI_clip_xDEV, true);
  Restore<int32_t> bars(INI_xDEV_bars, 0);
  deviation_axes();
  load_plot(0, 0);
  PLOT_TRACES& t = plot_state.traces[0];
  give_deviation_trace(t, 0, {0.2, 1, 10, 100}, {1e-9, 1e-10, 1e-11, 1e-12});
  t.enbw = 0.5;   // tau = 1 s, a quarter of the way across four decades
  const int edge = graph_pane->x0 + static_cast<int>(log_x_to_pixel(1.0));
  ASSERT_EQ(edge, graph_pane->x0 + 200);
  struct CASE {
    bool clip;
    double enbw;
    int bars;
    int trace_left;
    int bar_left;   // -1: no bars
  };
  const CASE cases[] = {
      {true, 0.5, 0, edge, -1},
      {true, 0.5, 1, edge, edge - 5},
      {false, 0.5, 0, graph_pane->x0, -1},
      {true, 0, 0, graph_pane->x0, -1},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(testing::Message() << c.clip << c.enbw << c.bars);
    recording().forget_calls();
    INI_clip_xDEV = c.clip;
    INI_xDEV_bars = c.bars;
    t.enbw = c.enbw;
    draw_graph(&plot_state, arena);
    const auto lines = polylines(t.color);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].clip.x, c.trace_left);
    EXPECT_EQ(lines[0].clip.x + lines[0].clip.width - 1, graph_pane->x1);
    int bar_lines = 0;
    for (const gfx::DrawCall& call : recording().calls()) {
      if (call.kind == CallKind::line && call.pen.colour == t.color) {
        EXPECT_EQ(call.clip.x, c.bar_left);
        ++bar_lines;
      }
    }
    EXPECT_EQ(bar_lines, c.bar_left < 0 ? 0 : 3 * 4);
    EXPECT_EQ(graph_pane->clip_parent, nullptr);
  }
}

TEST_F(GraphTraceChoices, IntegrationLimitsAreLabelledInThePhaseNoiseOverlay)
{
  Restore<double> lower(INI_lower_int_offset, 300.0);
  Restore<double> upper(INI_upper_int_offset, 3000.0);
  axis_x_lo_decade = 0;
  axis_x_hi_decade = 6;
  struct CASE {
    int view;
    uint32_t mode;
    bool any_field;
    bool valid;
    bool labelled;
  };
  const CASE cases[] = {
      {'P', 0, true, true, true},
      {'P', 1, true, true, false},
      {'A', 0, true, true, false},
      {'P', 0, false, true, false},
      {'P', 0, true, false, false},
  };
  for (const CASE& c : cases) {
    INI_view_mode = c.mode;
    plot_state.int_noise_any = c.any_field;
    plot_state.graph_valid = c.valid;
    EXPECT_EQ(integration_limits_labelled(&plot_state, c.view), c.labelled)
        << c.view << c.mode << c.any_field << c.valid;
  }

  draw_integration_limit_labels(&plot_state, log_x_to_pixel);
  const gfx::DrawCall* low = find_text("300 Hz");
  const gfx::DrawCall* high = find_text("3 kHz");
  ASSERT_NE(low, nullptr);
  ASSERT_NE(high, nullptr);
  const int low_column = graph_pane->x0 + static_cast<int>(log_x_to_pixel(300));
  const int high_column = graph_pane->x0 + static_cast<int>(log_x_to_pixel(3000));
  EXPECT_LT(low->x + kwl_text_width_px("300 Hz", main_font, false), low_column);
  EXPECT_GT(high->x, high_column);
  EXPECT_EQ(low->colour, plot_state.colors[PC_LABEL_TEXT]);
  EXPECT_EQ(low->y, high->y);
  EXPECT_GT(low->y, graph_pane->y0 + (graph_pane->y1 - graph_pane->y0) / 2);

  // A limit beyond the X decades gets no label.
  INI_upper_int_offset = 2e6;
  recording().forget_calls();
  draw_integration_limit_labels(&plot_state, log_x_to_pixel);
  EXPECT_EQ(texts(), std::vector<std::string>{"300 Hz"});
}

TEST_F(GraphTraceChoices, RawChannelTracesLeaveOutZeroOffsetsAndMissingBins)
{
  axis_x_lo_decade = 0;
  axis_x_hi_decade = 6;
  axis_y_min = -180;
  axis_y_max = -20;
  PLOT_TRACES& t = plot_state.traces[0];
  auto group = std::make_unique<NOISE_GROUP>();
  const double offsets[] = {0, 10, 100, 1000, 10000};
  double first[] = {-50, -60, -70, -80, -90};
  double second[] = {-55, -65, DBL_MAX, -85, -95};
  double* channels[] = {first, second};
  group->point_offset = offsets;
  group->n_points = 5;
  t.raw_values = channels;
  t.n_raw_channels = 2;
  const gfx::Argb colour = 0xFF445566;

  draw_raw_channel_traces(&plot_state, t, *group, colour, log_x_to_pixel, lin_y_to_pixel, arena);
  const auto lines = polylines(colour);
  ASSERT_EQ(lines.size(), 2u);
  ASSERT_EQ(lines[0].points.size(), 4u);
  EXPECT_EQ(lines[0].points[0],
            (gfx::Point{graph_pane->x0 + static_cast<int>(log_x_to_pixel(10)),
                        graph_pane->y0 + static_cast<int>(lin_y_to_pixel(-60))}));
  EXPECT_EQ(lines[1].points.size(), 3u);
  EXPECT_FLOAT_EQ(lines[0].pen.width, 1.0f);

  recording().forget_calls();
  t.n_raw_channels = 0;
  draw_raw_channel_traces(&plot_state, t, *group, colour, log_x_to_pixel, lin_y_to_pixel, arena);
  EXPECT_TRUE(polylines(colour).empty());
}

}  // namespace
