#include "render/plot/plot_state.h"

#include "render/colour_space.h"
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// Luma of an RGB colour by the BT.601 integer formula, independent of the code under test.
int luma(uint32_t rgb)
{
  const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  return ((66 * r + 129 * g + 25 * b + 128) >> 8) + 16;
}

TEST(PlotColours, PaleColoursMultiplyLumaAndClampAt255)
{
  // Dark blue: luma 5x stays below 255, so the pale colour is brighter but keeps its hue.
  const uint32_t dark = 0xFF000040;
  const uint32_t pale = pale_color(dark, 5);
  EXPECT_EQ(pale >> 24, 0xFFu);
  EXPECT_GT(luma(pale & 0xFFFFFF), luma(dark & 0xFFFFFF) * 4);
  // Mid grey: 5 x luma exceeds 255, so Y = 255, which converts back to white.
  EXPECT_EQ(pale_color(0xFF808080, 5), 0xFFFFFFFFu);
  EXPECT_EQ(pale_color(0xFF808080, 3), 0xFFFFFFFFu);
  // Same colour through the shared conversions with Y = 255 (the clamp, not 5Y).
  const uint32_t red = 0xFFC00000;
  const BYTE_TRIPLE ycc = rgb_to_ycbcr(0xC0, 0, 0);
  ASSERT_GT(ycc[0] * 5, 255);
  const BYTE_TRIPLE back = ycbcr_to_rgb(255, ycc[1], ycc[2]);
  EXPECT_EQ(pale_color(red, 5), 0xFF000000u | back[0] << 16 | back[1] << 8 | back[2]);
}

TEST(PlotColours, RefreshCopiesSettingsAndWhitensNonTraceEntries)
{
  auto ps = std::make_unique<PLOT_STATE>();
  const uint32_t saved_trace = COLOR_TRACE_3;
  const uint32_t saved_alert = COLOR_ALERT_TEXT;
  COLOR_TRACE_3 = 0xFF102030;
  COLOR_ALERT_TEXT = 0xFFABCDEF;
  refresh_plot_colors(ps.get());
  EXPECT_EQ(ps->colors[PC_TRACE_1 + 2], 0xFF102030u);
  EXPECT_EQ(ps->colors[PC_ALERT_TEXT], 0xFFABCDEFu);
  EXPECT_EQ(ps->pale_colors[PC_TRACE_1 + 2], pale_color(0xFF102030, 5));
  EXPECT_EQ(ps->pale2_colors[PC_TRACE_1 + 2], pale_color(0xFF102030, 3));
  for (int i = PC_WINDOW_BKGND; i < N_PLOT_COLORS; ++i) {
    EXPECT_EQ(ps->pale_colors[i], 0xFFFFFFFFu) << i;
    EXPECT_EQ(ps->pale2_colors[i], 0xFFFFFFFFu) << i;
  }
  COLOR_TRACE_3 = saved_trace;
  COLOR_ALERT_TEXT = saved_alert;
}

TEST(PlotWorkspace, ClearKeepsOwnedBuffersAndExitFreesThem)
{
  auto ps = std::make_unique<PLOT_STATE>();
  EXPECT_EQ(ps->hat_points, 0x7FFFFFFF);
  EXPECT_EQ(ps->zoom_view, '0');
  PLOT_TRACES& t = ps->traces[4];
  ASSERT_TRUE(grow_render_buffers(&t, 1000));
  double* kept = t.render_buffer[0];
  t.LIN.n = 77;
  t.XPN.n_spurs = 5;
  t.clear();
  EXPECT_EQ(t.render_buffer[0], kept);
  EXPECT_EQ(t.render_capacity, 1000);
  EXPECT_EQ(t.LIN.n, 0);
  EXPECT_EQ(t.XPN.n_spurs, 0);
  ASSERT_TRUE(grow_render_buffers(&t, 500));   // already large enough: unchanged
  EXPECT_EQ(t.render_buffer[0], kept);
  destroy_plot_state(ps.get());
  for (const PLOT_TRACES& b : ps->traces) {
    EXPECT_EQ(b.render_buffer[0], nullptr);
    EXPECT_EQ(b.render_buffer[1], nullptr);
    EXPECT_EQ(b.render_capacity, 0);
  }
}

TEST(FrameArena, RefusesWhatDoesNotFitWithoutStopping)
{
  auto ps = std::make_unique<PLOT_STATE>();
  render_arena_limit = 4096;
  {
    FRAME_ARENA arena(ps.get());
    EXPECT_FALSE(frame_arena_exhausted);
    double* a = frame_array<double>(arena, 256);   // 2048 bytes
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(frame_array<double>(arena, 256), nullptr);   // would reach the total
    EXPECT_TRUE(frame_arena_exhausted);
    EXPECT_NE(frame_array<double>(arena, 100), nullptr);   // smaller requests still fit
    EXPECT_EQ(frame_array<double>(arena, -1), nullptr);
  }
  {
    FRAME_ARENA arena(ps.get());   // every frame starts afresh
    EXPECT_FALSE(frame_arena_exhausted);
    EXPECT_EQ(arena.in_use, 0);
  }
  render_arena_limit = RENDER_ARENA_SIZE;
}

TEST(FrameArena, BlocksAreAlignedForAnyType)
{
  // Found by the sanitizer: doubles were stored at odd addresses behind the block's start and
  // behind arrays of ints with odd counts.
  auto ps = std::make_unique<PLOT_STATE>();
  FRAME_ARENA arena(ps.get());
  for (int count : {1, 3, 7}) {
    ASSERT_NE(frame_array<int>(arena, count), nullptr);
    double* d = frame_array<double>(arena, 5);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(d) % alignof(std::max_align_t), 0u) << count;
  }
}

TEST(HatTable, RecordsAreHandedOutFromZeroAfterEveryReset)
{
  auto ps = std::make_unique<PLOT_STATE>();
  for (int frame = 0; frame < 3; ++frame) {
    ps->reset_hat();
    const char* names[] = {"A", "B", "C", "D", "E"};
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(ps->hat_sources.add(names[(i + frame) % 5]), i);
    }
  }
}

}  // namespace
