// A noise run of the simulated driver drawn as the program draws it: its flat stage from 1 kHz to
// 10 kHz is drawn and marked over all of it.
#include "model/host/sim_harness.h"

#include "render/plot/frame_renderer.h"
#include "render/plot/plot_fixture.h"
#include "settings/program_lists.h"

#include <algorithm>
#include <cfloat>
#include <iterator>
#include <memory>

namespace {

class SimulatedNoiseFrame : public SimHostOver<PlotFrameTest> {
protected:
  void SetUp() override
  {
    SimHostOver<PlotFrameTest>::SetUp();
    std::copy(std::begin(noise_markers), std::end(noise_markers), saved_markers);
    std::fill(std::begin(noise_markers), std::end(noise_markers), 0.0);
    noise_markers[0] = 100;
    noise_markers[1] = 1000;
    noise_markers[2] = 10000;
    noise_markers[3] = 100000;
    INI_table = 1;
  }
  void TearDown() override
  {
    std::copy(std::begin(saved_markers), std::end(saved_markers), noise_markers);
    SimHostOver<PlotFrameTest>::TearDown();
  }

  double saved_markers[NOISE_MARKER_COUNT] = {};
};

TEST_F(SimulatedNoiseFrame, StageIsDrawnAndMarkedFromOneToTenKilohertz)
{
  ASSERT_TRUE(start({{"Noise Run", "True"}, {"Duration", "1"}}));
  SOURCE& run = *first_plot();
  ASSERT_TRUE(wait_final(run));
  ASSERT_EQ(reap(run), STATE_COMPLETE);

  INI_measurement = 'P';
  INI_selected_source = 0;
  auto ps = std::make_unique<PLOT_STATE>();
  render_frame(ps.get(), FRAME_ALL);
  render_frame(ps.get(), FRAME_ALL);
  ASSERT_TRUE(ps->graph_valid);

  const DISPLAY_TRACE& trace = run.display_traces[TRACE_PM_NOISE];
  double lowest = DBL_MAX;
  double highest = 0;
  for (int i = 0; i < trace.count; ++i) {
    if (trace.value[i] == DBL_MAX)
      continue;
    lowest = std::min(lowest, trace.offset[i]);
    highest = std::max(highest, trace.offset[i]);
  }
  EXPECT_LT(lowest, 1100);
  EXPECT_GT(highest, 9000);

  // The markers on the stage are listed; those off it are not.
  ASSERT_EQ(trace.n_markers, 2);
  EXPECT_EQ(trace.marker_offset[0], 1000);
  EXPECT_EQ(trace.marker_offset[1], 10000);
  EXPECT_NEAR(trace.marker_value[0], -100, 0.01);
  EXPECT_NEAR(trace.marker_value[1], -100, 0.01);
}

}  // namespace
