#include "render/plot/trace_preparation.h"

#include "core/console_capture.h"
#include "model/view_letters.h"
#include "render/plot/plot_fixture.h"

#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

namespace {

class TracePreparation : public PlotFrameTest {
protected:
  void SetUp() override
  {
    PlotFrameTest::SetUp();
    ps = std::make_unique<PLOT_STATE>();
    refresh_plot_colors(ps.get());
  }
  FRAME_VIEW view_of(int letter)
  {
    FRAME_VIEW fv;
    fv.view = letter;
    fv.family = measurement_family(letter);
    fv.n_columns = graph_pane->x1 - graph_pane->x0 + 1;
    return fv;
  }
  // Prepares and derives every drawn plot over the data's time span, as a frame does once the
  // X axis is set.
  bool prepare_and_derive(const FRAME_VIEW& fv, ARENA& arena, double t_lo, double t_hi)
  {
    INI_measurement = fv.view;
    axis_pane = graph_pane.get();
    if (!prepare_drawn_plots(ps.get(), arena, fv)) {
      return false;
    }
    axis_x_min = t_lo;
    axis_x_max = t_hi;
    ps->graph_valid = true;
    return derive_plot_values(ps.get(), arena, fv);
  }
  // A one-stage phase-noise record of bins offsets 1 .. bins Hz.
  static void load_noise_plot(int slot, int bins)
  {
    SOURCE& s = sources[slot];
    s.close();
    s.reset();
    s.in_use = 1;
    std::vector<double> offsets(bins);
    for (int i = 0; i < bins; ++i) {
      offsets[i] = i + 1.0;
    }
    ASSERT_TRUE(s.FPN.alloc(FPN_PM | FPN_WHOLE_STAGE, 1, 0));
    ASSERT_TRUE(s.FPN.alloc_stage(0, bins, 0, bins - 1, offsets.data()));
    s.FPN.updated[0] = 1;
    for (int i = 0; i < bins; ++i) {
      s.FPN.pm[0][i] = -100 - i * 0.1;
    }
    s.pn_min_offset = 1;
    s.pn_max_offset = bins;
  }

  std::unique_ptr<PLOT_STATE> ps;
};

TEST(TraceIndex, IndexOfTimeTable)
{
  const double t[] = {10, 11, 12, 13, 14};
  const double same[] = {5, 5, 5};
  struct Case {
    const double* x;
    int n;
    double value;
    int index;
  } cases[] = {
      {t, 5, 9, 0},      {t, 5, 10, 0},   {t, 5, 12.4, 2}, {t, 5, 12.6, 3},
      {t, 5, 14, 4},     {t, 5, 99, 4},   {t, 0, 12, 0},   {same, 3, 5, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lin_index_of(c.x, c.n, c.value), c.index) << c.value;
  }
}

TEST(TraceIndex, DecadeOfZeroNegativeOrInfiniteFallsBack)
{
  EXPECT_EQ(decade_floor(3456, -9), 3);
  EXPECT_EQ(decade_floor(0.001, -9), -3);
  EXPECT_EQ(decade_floor(0, -9), -9);
  EXPECT_EQ(decade_floor(-5, 7), 7);
  EXPECT_EQ(decade_floor(INFINITY, 2), 2);
  EXPECT_EQ(decade_floor(NAN, 2), 2);
}

// A long trace is reduced to the minimum and maximum per column, read from the record; checked
// against a brute force over the record with the axis transform itself.
TEST_F(TracePreparation, LongTracesAreColumnEnvelopesInEveryLinearView)
{
  const int n = 150000;
  load_phase_plot(0, n, 1.0, [](int i) { return 1e-9 * std::sin(i * 0.001) + 1e-12 * (i % 7); });
  for (int letter : {'p', 'w', 'f'}) {
    SCOPED_TRACE(static_cast<char>(letter));
    FRAME_ARENA arena(ps.get());
    for (PLOT_TRACES& t : ps->traces) {
      t.clear();
    }
    const PHASE_RECORD& r = *sources[0].P[0];
    ASSERT_TRUE(prepare_and_derive(view_of(letter), arena, r.times()[0], r.times()[n - 1]));
    const LIN_TRACE& L = ps->traces[0].LIN;
    EXPECT_EQ(L.x, nullptr);
    const int first = letter == 'f' ? 1 : 0;
    ASSERT_EQ(L.n, n - first);
    const double* values = letter == 'p' ? r.x.data() : letter == 'w' ? r.raw() : r.rates();
    std::vector<double> lo(L.n_columns, DBL_MAX), hi(L.n_columns, -DBL_MAX);
    for (int i = first; i < n; ++i) {
      const int c = static_cast<int>(lin_x_to_pixel(r.times()[i]));
      if (c >= 0 && c < L.n_columns) {
        lo[c] = std::min(lo[c], values[i]);
        hi[c] = std::max(hi[c], values[i]);
      }
    }
    int filled = 0;
    for (int c = 0; c < L.n_columns; ++c) {
      if (lo[c] == DBL_MAX) {
        EXPECT_EQ(L.col_min[c], DBL_MAX) << c;
        continue;
      }
      ++filled;
      EXPECT_EQ(L.col_min[c], lo[c]) << c;
      EXPECT_EQ(L.col_max[c], hi[c]) << c;
    }
    EXPECT_EQ(filled, L.n_columns);
  }
}

// A long trace takes its Y range from its points as drawn, exactly as a short trace does: not
// from the record's running extremes, which keep samples that slid out and, in view f, describe
// the offset against the nominal carrier unscaled.
TEST_F(TracePreparation, LongTraceYRangeIsThatOfItsDrawnPoints)
{
  const int n = 120000;
  auto phase = [](int i) { return i == 5 ? 1e-6 : 1e-9 * std::sin(i * 0.001); };
  load_phase_plot(0, n, 1.0, phase);
  PHASE_RECORD& r = *sources[0].P[0];
  for (int i = n; i < n + 10; ++i) {
    r.add_sample(phase(i), FullMode::slide, false);   // the spike at 5 slides out
  }
  const int32_t saved_hz = INI_freq_Y_Hz;
  struct CASE {
    int view;
    bool hz;
  };
  for (const CASE c : {CASE{'p', false}, CASE{'w', false}, CASE{'f', false}, CASE{'f', true}}) {
    SCOPED_TRACE(testing::Message() << static_cast<char>(c.view) << c.hz);
    INI_freq_Y_Hz = c.hz;
    PLOT_TRACES& t = ps->traces[0];
    t.clear();
    FRAME_ARENA arena(ps.get());
    ASSERT_TRUE(prepare_plot(ps.get(), 0, sources[0], &t, arena, view_of(c.view)));
    ASSERT_EQ(t.LIN.x, nullptr);
    const double* values = c.view == 'p' ? r.x.data() : c.view == 'w' ? r.raw() : r.rates();
    const double scale = c.hz ? sources[0].nominal_freq : 1.0;
    double lo = DBL_MAX;
    double hi = -DBL_MAX;
    for (int i = c.view == 'f' ? 1 : 0; i < r.count; ++i) {
      lo = std::min(lo, values[i] * scale);
      hi = std::max(hi, values[i] * scale);
    }
    EXPECT_EQ(t.y_min, lo);
    EXPECT_EQ(t.y_max, hi);
  }
  INI_freq_Y_Hz = saved_hz;
}

TEST_F(TracePreparation, ShortTracesAreCopiedAndShiftedForZeroBasedDisplay)
{
  load_phase_plot(2, 1000, 0.5, [](int i) { return 3e-9 + 1e-12 * i; });
  display_order[0] = 2;
  INI_zero_phase_traces = true;
  FRAME_ARENA arena(ps.get());
  ASSERT_TRUE(prepare_and_derive(view_of('p'), arena, 0, 499.5));
  const LIN_TRACE& L = ps->traces[2].LIN;
  ASSERT_NE(L.x, nullptr);
  ASSERT_EQ(L.n, 1000);
  EXPECT_DOUBLE_EQ(L.first_value, 3e-9);
  EXPECT_NEAR(L.y[0], 0, 1e-24);
  EXPECT_NEAR(L.y[999], 999e-12, 1e-21);
  EXPECT_EQ(L.sx0, 0);
  EXPECT_EQ(L.sx1, 999);
  // The rising line's last column holds the largest value; every column got a value.
  EXPECT_NEAR(L.col_max[L.n_columns - 1], 999e-12, 1e-21);
  for (int c = 0; c < L.n_columns; ++c) {
    EXPECT_NE(L.col_min[c], DBL_MAX) << c;
  }
}

TEST_F(TracePreparation, PointsOutsideTheGraphNeverReachAColumn)
{
  // The axis shows only the middle of the record: the columns hold only what lies inside it,
  // and nothing is written past the last column.
  load_phase_plot(0, 200000, 1.0, [](int i) { return 1e-12 * i; });
  FRAME_ARENA arena(ps.get());
  const FRAME_VIEW fv = view_of('p');
  ASSERT_TRUE(prepare_and_derive(fv, arena, 50000, 60000));
  const LIN_TRACE& L = ps->traces[0].LIN;
  // Column 0 takes times from half a column before the left edge.
  const double half_column = 0.5 * 10000 / (L.n_columns - 1) * 1e-12;
  EXPECT_GE(L.col_min[0], 50000e-12 - half_column - 1e-21);
  EXPECT_LE(L.col_max[L.n_columns - 1], 60000e-12 + half_column + 1e-21);
  EXPECT_EQ(L.n_columns, fv.n_columns);
}

TEST_F(TracePreparation, MovingAverageEnvelopeOfASquareWave)
{
  // +1/-1 alternating: a two-point average is 0 everywhere after the first point.
  load_phase_plot(0, 120000, 1.0, [](int i) { return i % 2 == 0 ? 1.0 : -1.0; });
  INI_avg_secs = 2.0;
  FRAME_ARENA arena(ps.get());
  ASSERT_TRUE(prepare_and_derive(view_of('p'), arena, 0, 119999));
  const LIN_TRACE& L = ps->traces[0].LIN;
  for (int c = 1; c < L.n_columns; ++c) {
    EXPECT_DOUBLE_EQ(L.col_min[c], 0.0) << c;
    EXPECT_DOUBLE_EQ(L.col_max[c], 0.0) << c;
  }
}

TEST_F(TracePreparation, FittedLineEndsAtTheTimesOfTheSelectedRange)
{
  // Phase rising by 1e-12 s per second: the line runs through the values themselves in view p
  // (a long trace, read from the record) and is flat at 1e-12 in view f.
  struct CASE {
    int view;
    int points;
    double y0, y1;
  };
  const CASE cases[] = {{'p', 150000, 100e-12, 300e-12}, {'f', 1000, 1e-12, 1e-12}};
  const int32_t saved_trend = INI_linear_trend;
  INI_linear_trend = 1;
  for (const CASE& c : cases) {
    SCOPED_TRACE(static_cast<char>(c.view));
    load_phase_plot(0, c.points, 1.0, [](int i) { return 1e-12 * i; });
    ps->traces[0].clear();
    ps->select_view = c.view;
    ps->selection.x0 = 100;
    ps->selection.x1 = 300;
    FRAME_ARENA arena(ps.get());
    ASSERT_TRUE(prepare_and_derive(view_of(c.view), arena, 0, c.points - 1.0));
    const LIN_TRACE& L = ps->traces[0].LIN;
    ASSERT_TRUE(L.fit);
    EXPECT_DOUBLE_EQ(L.fit_x0, 100);
    EXPECT_DOUBLE_EQ(L.fit_x1, 300);
    EXPECT_NEAR(L.fit_y0, c.y0, 1e-21);
    EXPECT_NEAR(L.fit_y1, c.y1, 1e-21);
  }
  INI_linear_trend = saved_trend;
}

TEST_F(TracePreparation, RawChannelsAreCopiedWithTheGainWhileShown)
{
  SOURCE& s = sources[0];
  s.in_use = 1;
  const double offsets[] = {1, 10, 100, 1000};
  ASSERT_TRUE(s.FPN.alloc(FPN_PM | FPN_RAW_PM | FPN_WHOLE_STAGE, 1, 2));
  ASSERT_TRUE(s.FPN.alloc_stage(0, 4, 1, 3, offsets));   // bins 1 .. 3 visible
  s.FPN.updated[0] = 1;
  for (int i = 0; i < 4; ++i) {
    s.FPN.raw_column(0, 0, FPN_RAW_PM)[i] = -50 - i;
    s.FPN.raw_column(0, 1, FPN_RAW_PM)[i] = -60 - i;
  }
  s.pn_min_offset = 1;
  s.pn_max_offset = 1000;
  s.attributes.adddbl("Add'l PN Gain", 6.0, 0, 0);
  const int32_t saved_raw = INI_show_raw_opts;
  struct CASE {
    int raw_opts;
    int view;
    int channels;
  };
  const CASE cases[] = {{1, 'P', 2}, {2, 'P', 2}, {0, 'P', 0}, {1, 'A', 0}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(testing::Message() << c.raw_opts << static_cast<char>(c.view));
    INI_show_raw_opts = c.raw_opts;
    PLOT_TRACES& t = ps->traces[0];
    t.clear();
    FRAME_ARENA arena(ps.get());
    ASSERT_TRUE(prepare_plot(ps.get(), 0, s, &t, arena, view_of(c.view)));
    ASSERT_EQ(t.n_raw_channels, c.channels);
    if (c.channels > 0) {
      ASSERT_EQ(t.XPN.n_points, 3);
      EXPECT_DOUBLE_EQ(t.XPN.point_offset[0], 10);
      EXPECT_DOUBLE_EQ(t.raw_values[0][0], -51 + 6.0);
      EXPECT_DOUBLE_EQ(t.raw_values[1][2], -63 + 6.0);
    }
  }
  INI_show_raw_opts = saved_raw;
}

TEST_F(TracePreparation, FloorCopyTakesExactlyTheCount)
{
  load_noise_plot(0, 64);
  SOURCE& s = sources[0];
  s.PN_floor.count = 0;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(s.PN_floor.add(10.0 * (i + 1), -150.0 - i));
  }
  PLOT_TRACES& t = ps->traces[0];
  t.clear();
  t.XPN.floor_offset[3] = 12345;
  t.XPN.floor_level[3] = 54321;
  FRAME_ARENA arena(ps.get());
  ASSERT_TRUE(prepare_plot(ps.get(), 0, s, &t, arena, view_of('P')));
  EXPECT_EQ(t.XPN.n_floor_entries, 3);
  EXPECT_DOUBLE_EQ(t.XPN.floor_offset[2], 30.0);
  EXPECT_DOUBLE_EQ(t.XPN.floor_level[2], -152.0);
  EXPECT_EQ(t.XPN.floor_offset[3], 12345);
  EXPECT_EQ(t.XPN.floor_level[3], 54321);
}

TEST_F(TracePreparation, OversizedSpurAndFloorCountsAreCappedWithOneWarning)
{
  struct Case {
    int spurs;
    int floor;
    const char* warning;
  } cases[] = {
      {500, 10, "PM spur count 500 exceeds 300"},
      {10, -5000, "PM floor count 5000 exceeds 4096"},
      {10, 4097, "PM floor count 4097 exceeds 4096"},
  };
  load_noise_plot(0, 64);
  SOURCE& s = sources[0];
  PLOT_TRACES& t = ps->traces[0];
  auto prepare = [&] {
    t.clear();
    FRAME_ARENA arena(ps.get());
    ASSERT_TRUE(prepare_plot(ps.get(), 0, s, &t, arena, view_of('P')));
  };
  ConsoleCapture console;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.warning);
    s.PN_spurs.count = 0;
    s.PN_floor.count = 0;
    prepare();   // in range: the next excess is reported again
    last_warning_ms = 0;
    console.take();
    s.PN_spurs.count = c.spurs;
    s.PN_floor.count = c.floor;
    for (int frame = 0; frame < 3; ++frame) {
      prepare();
      EXPECT_LE(t.XPN.n_spurs, MAX_PAM_SPUR_ENTRIES);
      EXPECT_EQ(t.XPN.n_floor_entries, std::min(std::abs(c.floor), MAX_PAM_FLOOR_ENTRIES));
      EXPECT_EQ(t.XPN.floor_negated, c.floor < 0);
    }
    const std::string text = console.take();
    EXPECT_NE(text.find(c.warning), std::string::npos);
    EXPECT_EQ(text.find(c.warning), text.rfind(c.warning));
  }
}

TEST_F(TracePreparation, NoiseStagesAreConcatenatedWithGainAndDecades)
{
  load_noise_plot(0, 1000);
  SOURCE& s = sources[0];
  s.attributes.adddbl("Add'l PN Gain", 6.0, 0, 0);
  PLOT_TRACES& t = ps->traces[0];
  t.clear();
  FRAME_ARENA arena(ps.get());
  ASSERT_TRUE(prepare_plot(ps.get(), 0, s, &t, arena, view_of('P')));
  ASSERT_EQ(t.XPN.n_points, 1000);
  EXPECT_DOUBLE_EQ(t.XPN.point_offset[0], 1.0);
  EXPECT_DOUBLE_EQ(t.XPN.point_offset[999], 1000.0);
  EXPECT_EQ(t.x_lo_decade, 0);
  EXPECT_EQ(t.x_hi_decade, 3);   // floor(log10(999.999)) + 1
  EXPECT_EQ(t.XPN.point_color[0], ps->colors[PC_TRACE_1]);
}

// The floor column of a stage is the imaginary part of the cross spectrum: with the imaginary
// part shown, the view's trace is drawn from it, the gain added as to the real part.
TEST_F(TracePreparation, ImaginaryPartReplacesTheColumnOfTheView)
{
  SOURCE& s = sources[0];
  s.in_use = 1;
  const double offsets[] = {1, 10, 100, 1000};
  ASSERT_TRUE(s.FPN.alloc(FPN_PM | FPN_PM_FLOOR | FPN_AM | FPN_AM_FLOOR | FPN_WHOLE_STAGE, 1, 0));
  ASSERT_TRUE(s.FPN.alloc_stage(0, 4, 0, 3, offsets));
  s.FPN.updated[0] = 1;
  for (int i = 0; i < 4; ++i) {
    s.FPN.column(0, FPN_PM)[i] = -100;
    s.FPN.column(0, FPN_PM_FLOOR)[i] = -170;
    s.FPN.column(0, FPN_AM)[i] = -130;
    s.FPN.column(0, FPN_AM_FLOOR)[i] = -180;
  }
  s.pn_min_offset = 1;
  s.pn_max_offset = 1000;
  s.attributes.adddbl("Add'l PN Gain", 6.0, 0, 0);
  const bool saved_imag = INI_show_imag;
  struct CASE {
    bool imag;
    int view;
    double pm, am;
  };
  const CASE cases[] = {{false, 'P', -94, -130}, {true, 'P', -164, -130}, {true, 'A', -94, -180}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(testing::Message() << c.imag << static_cast<char>(c.view));
    INI_show_imag = c.imag;
    PLOT_TRACES& t = ps->traces[0];
    t.clear();
    FRAME_ARENA arena(ps.get());
    ASSERT_TRUE(prepare_plot(ps.get(), 0, s, &t, arena, view_of(c.view)));
    EXPECT_EQ(t.imag_shown, c.imag);
    ASSERT_EQ(t.XPN.n_points, 4);
    ASSERT_EQ(t.XAM.n_points, 4);
    EXPECT_DOUBLE_EQ(t.XPN.point_value[2], c.pm);
    EXPECT_DOUBLE_EQ(t.XAM.point_value[2], c.am);
  }
  INI_show_imag = saved_imag;
}

TEST_F(TracePreparation, FrequencyAveragingTimesAtOneSecond)
{
  load_phase_plot(0, 200, 1.0, [](int i) { return 1e-9 * i; });
  PLOT_TRACES& t = ps->traces[0];
  t.clear();
  t.tau0 = 1.0;
  t.LIN.sx0 = 0;
  t.LIN.sx1 = 198;
  build_freq_average_table(&t, *sources[0].P[0]);
  const double expected[] = {1, 3, 10, 30, 100};
  ASSERT_EQ(t.n_freq_avg, 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_DOUBLE_EQ(t.freq_avg[i].tau, expected[i]);
    EXPECT_EQ(t.freq_avg[i].points, static_cast<int>(expected[i]));
  }
}

// Three-cornered hat with known source deviations a, b, c: each pair shows
// sqrt(x^2 + y^2), and the hat gives each source back.
TEST_F(TracePreparation, ThreeCorneredHatRecoversEachSource)
{
  const double a = 3e-12, b = 4e-12, c = 5e-12;
  const double pair[3] = {std::hypot(a, b), std::hypot(b, c), std::hypot(c, a)};
  double tau[3][2] = {{1, 2}, {1, 2}, {1, 2}};
  double dev[3][2];
  double* tau_ptr[3];
  double* dev_ptr[3];
  int count[3] = {2, 2, 2};
  ps->reset_hat();
  const char* names[3] = {"A", "B", "C"};
  for (const char* name : names) {
    ps->hat_sources.add(name);
  }
  const int ends[3][2] = {{0, 1}, {1, 2}, {2, 0}};
  for (int p = 0; p < 3; ++p) {
    dev[p][0] = dev[p][1] = pair[p];
    tau_ptr[p] = tau[p];
    dev_ptr[p] = dev[p];
    XDEV_TRACE_SET& set = ps->traces[p].dev[0];
    set = {&tau_ptr[p], &dev_ptr[p], nullptr, &count[p], nullptr, 1, 0};
    ps->hat_pairs[ends[p][0]][ends[p][1]] = &ps->traces[p];
    ps->hat_pairs[ends[p][1]][ends[p][0]] = &ps->traces[p];
    ++ps->hat_pair_count;
  }
  ps->hat_points = 2;
  compute_n_cornered_hat(ps.get());
  ASSERT_TRUE(ps->hat_active);
  EXPECT_NEAR(ps->hat_sources[0].sigma[1], a, 1e-20);
  EXPECT_NEAR(ps->hat_sources[1].sigma[1], b, 1e-20);
  EXPECT_NEAR(ps->hat_sources[2].sigma[1], c, 1e-20);
  // A fourth source with a single pair leaves the hat off.
  ps->hat_sources.add("D");
  ps->hat_pairs[3][0] = ps->hat_pairs[0][3] = &ps->traces[0];
  ++ps->hat_pair_count;
  compute_n_cornered_hat(ps.get());
  EXPECT_FALSE(ps->hat_active);
}

}  // namespace
