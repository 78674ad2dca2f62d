// Every view letter drawn on the Qt back-end from a measured phase record and a synthetic noise
// record with spurs and floors, with the legend fields the program starts with; each frame is
// written as a PNG under the build folder and checked for content: trace-coloured pixels inside
// the graph, or the explanation line of a view without data.
#include "render/plot/frame_renderer.h"

#include "core/reporting.h"
#include "model/noise_record.h"
#include "model/vxm_test_support.h"
#include "platform/gfx/image_surface.h"
#include "render/plot/legend_fields_test_support.h"
#include "render/plot/plot_fixture.h"
#include "settings/program_lists.h"
#include "tree_paths.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int NOISE_STAGES = 6;
constexpr int NOISE_BINS = 400;   // per stage

class ViewFrames : public PlotFrameTest {
protected:
  gfx::SurfaceFactory factory() override { return gfx::image_surface_factory(); }

  void SetUp() override
  {
    PlotFrameTest::SetUp();
    layout_main_window_for_client(1200, 800);
    ps = std::make_unique<PLOT_STATE>();
    saved_debug = INI_debug_mode;
    saved_floor = INI_show_floor;
    saved_mark_spurs = INI_mark_spurs;
    std::copy(std::begin(noise_markers), std::end(noise_markers), saved_markers);
    INI_debug_mode = true;   // view F
    INI_show_floor = true;
    INI_table = 1;
    std::fill(std::begin(noise_markers), std::end(noise_markers), 0.0);
    noise_markers[0] = 100;
    noise_markers[1] = 10000;
    // The legend as the program starts with it, naming each plot's file too.
    load_legend_parameters();
    ASSERT_TRUE(set_legend_field_shown("Filename", true));
    // Nothing left on the status line by earlier tests.
    alert_text[0] = status_text[0] = transient_text[0] = '\0';
    alert_deadline = transient_deadline = 0;
  }
  void TearDown() override
  {
    INI_debug_mode = saved_debug;
    INI_show_floor = saved_floor;
    INI_mark_spurs = saved_mark_spurs;
    std::copy(std::begin(saved_markers), std::end(saved_markers), noise_markers);
    reset_legend_stores();
    PlotFrameTest::TearDown();
  }

  static double pm_noise(double offset) { return -90 - 12 * std::log10(offset); }
  static double am_noise(double offset) { return -110 - 8 * std::log10(offset); }

  // Slot 1: PM and AM noise from 1 Hz to 1 MHz in a stage per decade of evenly spaced bins, as an
  // analyser measures it, with a spur each and measured floors.
  static void load_noise_record()
  {
    SOURCE& s = sources[1];
    s.close();
    s.reset();
    s.in_use = 1;
    s.input_freq = s.nominal_freq = 10e6;
    ASSERT_TRUE(s.FPN.alloc(FPN_WHOLE_STAGE | FPN_PM | FPN_AM | FPN_PM_FLOOR | FPN_AM_FLOOR, NOISE_STAGES, 0));
    for (int st = 0; st < NOISE_STAGES; ++st) {
      const double start = std::pow(10.0, st);
      std::vector<double> offsets(NOISE_BINS);
      for (int i = 0; i < NOISE_BINS; ++i) {
        offsets[i] = start + 9 * start * i / NOISE_BINS;
      }
      ASSERT_TRUE(s.FPN.alloc_stage(st, NOISE_BINS, 0, NOISE_BINS - 1, offsets.data()));
      s.FPN.updated[st] = 1;
      for (int i = 0; i < NOISE_BINS; ++i) {
        s.FPN.pm[st][i] = pm_noise(offsets[i]);
        s.FPN.am[st][i] = am_noise(offsets[i]);
        s.FPN.pm_floor[st][i] = -170;
        s.FPN.am_floor[st][i] = -175;
      }
    }
    s.pn_min_offset = 1;
    s.pn_max_offset = 1e6;
    s.lf_min_scale = -180;
    s.lf_max_scale = -60;
    ASSERT_TRUE(s.PN_spurs.add(-95, 3000, 20, 20, pm_noise(3000), pm_noise(3000), nullptr));
    ASSERT_TRUE(s.AM_spurs.add(-110, 300, 2, 2, am_noise(300), am_noise(300), nullptr));
    for (int decade = 0; decade <= 6; ++decade) {
      ASSERT_TRUE(s.PN_floor.add(std::pow(10.0, decade), -165.0 - decade));
      ASSERT_TRUE(s.AM_floor.add(std::pow(10.0, decade), -170.0 - decade));
    }
  }

  // The frame as a PNG under the build folder.
  static void write_frame(int view)
  {
    const char* const kind = view >= 'a' ? "lower" : "upper";   // file names differing only in case
    write_frame_as(std::string(1, static_cast<char>(view)) + "_" + kind);
  }
  static void write_frame_as(const std::string& name)
  {
    std::vector<uint8_t> png;
    ASSERT_TRUE(frame_window->surface->encode_png(png));
    const std::filesystem::path folder = std::filesystem::path(VARNEX_BINARY_DIR) / "frames";
    std::filesystem::create_directories(folder);
    std::ofstream out(folder / (name + ".png"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    ASSERT_TRUE(out.good());
  }

  // Pixels of the graph pane in one of the colours.
  static int graph_pixels_in(const std::vector<gfx::Argb>& colours)
  {
    const gfx::Surface& image = *frame_window->surface;
    int count = 0;
    for (int y = graph_pane->y0; y <= graph_pane->y1; ++y) {
      for (int x = graph_pane->x0; x <= graph_pane->x1; ++x) {
        const gfx::Argb p = image.pixel(x, y);
        for (gfx::Argb c : colours) {
          count += p == c;
        }
      }
    }
    return count;
  }

  // Distinct colours in the whole frame.
  static int colours_in_frame()
  {
    const gfx::Surface& image = *frame_window->surface;
    std::vector<gfx::Argb> seen;
    for (int y = 0; y < client_height && seen.size() < 8; y += 3) {
      for (int x = 0; x < client_width && seen.size() < 8; x += 3) {
        const gfx::Argb p = image.pixel(x, y);
        if (std::find(seen.begin(), seen.end(), p) == seen.end()) {
          seen.push_back(p);
        }
      }
    }
    return static_cast<int>(seen.size());
  }

  std::unique_ptr<PLOT_STATE> ps;
  bool saved_debug = false;
  bool saved_floor = false;
  bool saved_mark_spurs = false;
  double saved_markers[NOISE_MARKER_COUNT] = {};
};

TEST_F(ViewFrames, EveryViewDrawsItsTracesOrItsExplanation)
{
  const std::string sample = std::string(VARNEX_SOURCE_DIR) + "/data/samples/tic_noise_floor.vxm";
  ASSERT_EQ(load_now(sources[0], sample, false), STATE_COMPLETE);
  sources[0].in_use = 1;
  load_noise_record();

  struct CASE {
    int view;
    bool phase_plot_draws;   // the measured phase record has a trace in this view
    bool noise_plot_draws;
  };
  const CASE cases[] = {{'a', true, false}, {'m', true, false}, {'h', true, false}, {'t', true, false},
                        {'M', true, false}, {'p', true, false}, {'w', true, false}, {'f', true, false},
                        {'F', false, false}, {'P', false, true},  {'A', false, true}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(std::string("view ") + static_cast<char>(c.view));
    INI_measurement = c.view;
    // The noise views select the noise plot, whose marker and spur tables and spur marks show.
    INI_selected_source = c.noise_plot_draws ? 1 : 0;
    INI_mark_spurs = c.noise_plot_draws;
    render_frame(ps.get(), FRAME_ALL);
    render_frame(ps.get(), FRAME_ALL);   // the second frame has the first one's decade memory
    write_frame(c.view);
    EXPECT_GT(colours_in_frame(), 3);
    if (!c.phase_plot_draws && !c.noise_plot_draws) {
      EXPECT_FALSE(ps->graph_valid);
      // The explanation lines are written in the plots' trace colours over the graph.
      const gfx::Surface& image = *frame_window->surface;
      int coloured = 0;
      for (int y = overlay_pane->y0; y < overlay_pane->y0 + 4 * (main_font_em_px + 2); ++y) {
        for (int x = 16; x < overlay_pane->x1; ++x) {
          coloured += image.pixel(x, y) == COLOR_TRACE_1 || image.pixel(x, y) == COLOR_TRACE_2;
        }
      }
      EXPECT_GT(coloured, 20);
      continue;
    }
    EXPECT_TRUE(ps->graph_valid);
    // Anti-aliased strokes leave some pixels exactly in the trace colour.
    const gfx::Argb trace = c.phase_plot_draws ? COLOR_TRACE_1 : COLOR_TRACE_2;
    EXPECT_GT(graph_pixels_in({trace}), 20);
    if (c.noise_plot_draws) {
      // Both markers lie on the noise, so the marker table lists both.
      const DISPLAY_TRACE& markers = sources[1].display_traces[c.view == 'P' ? TRACE_PM_NOISE : TRACE_AM_NOISE];
      EXPECT_EQ(markers.n_markers, 2);
    }
  }
}

}  // namespace

TEST_F(ViewFrames, PhaseNoiseWithIntegratedNoiseColumnsAndSegmentBoxes)
{
  load_noise_record();
  sources[1].FPN.averages[0] = 100;
  display_order[0] = 1;   // the noise plot alone, first and selected
  display_order[1] = 0;
  reset_legend_stores();
  add_legend_field("SSB Carrier/Noise", 0x01000001);
  add_legend_field("RMS Time Jitter", 0x02000001);
  rebuild_legend_fields(false);
  const bool saved_traces = INI_show_int_traces;
  const int32_t saved_segments = INI_show_segs;
  INI_show_int_traces = true;
  INI_show_segs = 1;
  INI_measurement = 'P';

  render_frame(ps.get(), FRAME_ALL);
  render_frame(ps.get(), FRAME_ALL);
  write_frame_as("P_integrated");

  INI_show_int_traces = saved_traces;
  INI_show_segs = saved_segments;
  reset_legend_stores();
  EXPECT_EQ(ps->int_noise_trace_count, 2);
  // Both figures are drawn over the graph in the first two aux colours, and their scale columns
  // stand to the right of the chart.
  EXPECT_GT(graph_pixels_in({COLOR_AUX_1}), 20);
  EXPECT_GT(graph_pixels_in({COLOR_AUX_2}), 20);
  EXPECT_EQ(frame_window->surface->pixel(chart_pane->x1 + small_font_px, (chart_pane->y0 + chart_pane->y1) / 2),
            COLOR_AUX_1);
  EXPECT_GT(sources[1].display_traces[TRACE_SSB_CARRIER_NOISE].count, 0);
  EXPECT_GT(sources[1].display_traces[TRACE_RMS_JITTER].count, 0);
  EXPECT_EQ(sources[1].display_traces[TRACE_RMS_RADIANS].count, 0);
}
