#include "render/plot/mask_lines.h"

#include "plot_test_support.h"
#include "render/plot/graph_composition.h"

#include <cfloat>
#include <cmath>

namespace {

using MaskVerdicts = PlotDrawing;

// Counts the recorded lines drawn with the pen.
int lines_with_pen(const gfx::Pen& pen)
{
  int n = 0;
  for (const gfx::DrawCall& call : PlotDrawing::recording().calls()) {
    n += call.kind == gfx::CallKind::line && call.pen == pen ? 1 : 0;
  }
  return n;
}

// A phase-noise plot whose grid holds the level from 10 Hz to 100 Hz (grid index g at the
// verdicts' offset 10^(0.0012 g - 4)).
void fill_noise_grid(NOISE_GROUP& group, double level)
{
  group.present = true;
  for (double& v : group.grid) {
    v = DBL_MAX;
  }
  for (int g = 4170; g <= 5000; ++g) {
    group.grid[g] = level;
  }
}

TEST_F(MaskVerdicts, NoiseViewDrawsTheLineAndJudgesEveryDrawnPlot)
{
  load_mask_file("mask Oscillator\nP (1, -95) (10, -125) (100, -145) (1000, -155)\n", "Oscillator");
  INI_measurement = 'P';
  axis_x_lo_decade = 0;
  axis_x_hi_decade = 4;
  axis_y_min = -180;
  axis_y_max = -80;
  plot_state.graph_valid = true;
  SOURCE& quiet = load_plot(0, 0);
  SOURCE& noisy = load_plot(3, 1);
  // The line falls 20 dB a decade from -125 dB at 10 Hz to -145 dB at 100 Hz: a flat trace at
  // -150 dB comes nearest at 100 Hz, 5 dB below; one at -140 dB lies 5 dB above it there.
  fill_noise_grid(plot_state.traces[0].XPN, -150);
  fill_noise_grid(plot_state.traces[3].XPN, -140);

  draw_graph(&plot_state, arena);

  const gfx::Argb colour = plot_state.colors[PC_MASK_1_FGND];
  EXPECT_EQ(lines_with_pen({colour, 7.0f, false}), 3);
  gfx::Pen hatch{plot_state.colors[PC_MASKS_BKGND], 3.0f, true};
  hatch.half_tone = true;
  EXPECT_EQ(lines_with_pen(hatch), 3);
  EXPECT_STREQ(plot_state.traces[0].mask_margin_text[0], "u+5.0 dB");
  EXPECT_STREQ(plot_state.traces[0].mask_result_text[0], "uPass");
  EXPECT_NEAR(quiet.mask_margin[0], 5.0, 1e-9);
  EXPECT_EQ(quiet.mask_valid[0], 1);
  EXPECT_STREQ(plot_state.traces[3].mask_margin_text[0], "u-5.0 dB");
  EXPECT_STREQ(plot_state.traces[3].mask_result_text[0], "uFail");
  EXPECT_NEAR(noisy.mask_margin[0], -5.0, 1e-9);
  // Slots without a mask say NA with their own letter.
  EXPECT_STREQ(plot_state.traces[0].mask_margin_text[1], "vNA");
  EXPECT_STREQ(plot_state.traces[3].mask_result_text[4], "yNA");
  EXPECT_EQ(quiet.mask_valid[4], 0);
}

TEST_F(MaskVerdicts, PhaseViewEnvelopeAgainstTheMirroredLine)
{
  load_mask_file("mask Wander\np (0, 1e-6) (100, 1e-6)\n", "Wander");
  INI_measurement = 'p';
  axis_x_min = 0;
  axis_x_max = 100;
  axis_y_min = -2e-6;
  axis_y_max = 2e-6;
  plot_state.graph_valid = true;
  SOURCE& inside = load_plot(0, 0);
  load_plot(1, 1);
  std::vector<double> lo0(graph_width, DBL_MAX), hi0(graph_width, DBL_MAX);
  std::vector<double> lo1(graph_width, DBL_MAX), hi1(graph_width, DBL_MAX);
  const int column = static_cast<int>(lin_x_to_pixel(50));
  lo0[column] = -2e-7;
  hi0[column] = 5e-7;
  lo1[column] = -2e-7;
  hi1[column] = 1.2e-6;
  plot_state.traces[0].LIN = {};
  plot_state.traces[0].LIN.col_min = lo0.data();
  plot_state.traces[0].LIN.col_max = hi0.data();
  plot_state.traces[0].LIN.n_columns = graph_width;
  plot_state.traces[1].LIN.col_min = lo1.data();
  plot_state.traces[1].LIN.col_max = hi1.data();
  plot_state.traces[1].LIN.n_columns = graph_width;

  draw_graph(&plot_state, arena);

  // The margin is the nearer of the two edges of +-1e-6.
  EXPECT_STREQ(plot_state.traces[0].mask_margin_text[0], "u+5.00E-07s");
  EXPECT_STREQ(plot_state.traces[0].mask_result_text[0], "uPass");
  EXPECT_NEAR(inside.mask_margin[0], 5e-7, 1e-15);
  EXPECT_STREQ(plot_state.traces[1].mask_margin_text[0], "u-2.00E-07s");
  EXPECT_STREQ(plot_state.traces[1].mask_result_text[0], "uFail");
  // The segment and its mirror image, each with both pens.
  EXPECT_EQ(lines_with_pen({plot_state.colors[PC_MASK_1_FGND], 7.0f, false}), 2);
  // The envelope line of the column in the second pale colour.
  bool envelope = false;
  for (const gfx::DrawCall& call : recording().calls()) {
    envelope |= call.kind == gfx::CallKind::line && call.pen.colour == plot_state.pale2_colors[0] &&
                call.points[0].x == graph_pane->x0 + column;
  }
  EXPECT_TRUE(envelope);
}

TEST_F(MaskVerdicts, AveragedOrZoomedPhaseViewsHaveNoMask)
{
  load_mask_file("mask Wander\np (0, 1e-6) (100, 1e-6)\n", "Wander");
  INI_measurement = 'p';
  plot_state.graph_valid = true;
  load_plot(0, 0);
  std::vector<double> lo(graph_width, -1e-7), hi(graph_width, 1e-7);
  plot_state.traces[0].LIN.col_min = lo.data();
  plot_state.traces[0].LIN.col_max = hi.data();
  plot_state.traces[0].LIN.n_columns = graph_width;
  EXPECT_TRUE(mask_slot_shown(&plot_state, 0));
  EXPECT_EQ(masks_shown_count(&plot_state), 1);

  INI_avg_secs = 0.5;
  draw_graph(&plot_state, arena);
  EXPECT_EQ(mask_line_for_view(&plot_state, 0, true), nullptr);
  EXPECT_STREQ(plot_state.traces[0].mask_margin_text[0], "");
  EXPECT_EQ(lines_with_pen({plot_state.colors[PC_MASK_1_FGND], 7.0f, false}), 0);

  INI_avg_secs = 0;
  plot_state.zoom_view = 'f';
  EXPECT_EQ(mask_line_for_view(&plot_state, 0, true), nullptr);
  EXPECT_EQ(masks_shown_count(&plot_state), 0);
}

TEST_F(MaskVerdicts, DeviationMarginsAgainstTheLogLogLine)
{
  load_mask_file("mask Short term\nx (1, 1e-10) (100, 1e-10)\na (1, 1e-11) (100, 1e-12) ((50, 1e-12))\n",
                 "Short term");
  INI_measurement = 'a';
  const double tau[] = {10};
  const double sigma[] = {2e-12};
  // With the xDEV flag the cross-ADEV line that comes first is the line of view a.
  EXPECT_EQ(mask_line_for_view(&plot_state, 0, true)->view, 'x');
  const LIMIT_LINE* line = mask_line_for_view(&plot_state, 0, false);
  ASSERT_NE(line, nullptr);
  ASSERT_EQ(line->view, 'a');

  PLOT_TRACES& t = plot_state.traces[2];
  SOURCE& s = sources[2];
  judge_deviation_plot(&plot_state, t, &s, tau, sigma, 1, false);
  // The line at tau 10 is 10^-11.5.
  EXPECT_NEAR(s.mask_margin[0], std::pow(10.0, -11.5) - 2e-12, 1e-20);
  EXPECT_STREQ(t.mask_margin_text[0], "u+1.16E-12");
  EXPECT_STREQ(t.mask_result_text[0], "uPass");

  // The isolated point at tau 50 is compared with the trace interpolated between 20 and 100.
  const double tau2[] = {20, 100};
  const double sigma2[] = {1e-12, 5e-13};
  EXPECT_NEAR(deviation_trace_margin(*line, tau2, sigma2, 2), 1e-12 - (1e-12 - 30.0 / 80.0 * 5e-13), 1e-24);

  // Exactly on the line passes.
  write_mask_result(t, &s, 1, 0.0, MARGIN_DEVIATION);
  EXPECT_STREQ(t.mask_result_text[1], "vPass");
}

}  // namespace
