#include "render/plot/plot_state.h"

#include "core/app_lock.h"
#include "core/reporting.h"
#include "render/colour_space.h"
#include "settings/settings_table.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>

static_assert(COLOR_SETTING_COUNT == N_PLOT_COLORS, "one frame colour per colour setting");

PLOT_STATE plot_state(zeroed_storage);

bool frame_arena_exhausted = false;
int render_arena_limit = RENDER_ARENA_SIZE;
int hovered_row = -1;
bool debug_overlay = false;

void PLOT_TRACES::clear()
{
  char* first = reinterpret_cast<char*>(&LIN);
  std::memset(first, 0, sizeof(PLOT_TRACES) - static_cast<size_t>(first - reinterpret_cast<char*>(this)));
}

void PLOT_STATE::reset_hat()
{
  cross_adev_shown = false;
  hat_active = false;
  hat_pair_count = 0;
  hat_points = 0x7FFFFFFF;
  hat_bin_density = -1;
  hat_tau0 = -1.0;
  hat_source_count = 0;
  hat_sources.clear();
  hat_sources.init_free_list();   // records are handed out from index 0 again
  std::fill_n(&hat_pairs[0][0], MAX_SOURCES * MAX_SOURCES, nullptr);
}

PLOT_STATE::PLOT_STATE() : PLOT_STATE(zeroed_storage)
{
  for (PLOT_TRACES& t : traces) {
    t.clear();
  }
}

PLOT_STATE::PLOT_STATE(ZEROED_STORAGE) : hat_sources(1)
{
  for (PLOT_TRACES& t : traces) {
    t.render_buffer[0] = nullptr;
    t.render_buffer[1] = nullptr;
    t.render_capacity = 0;
  }
  std::fill_n(colors, N_PLOT_COLORS, 0xFF000000u);
  std::fill_n(pale_colors, N_PLOT_COLORS, 0xFF000000u);
  std::fill_n(pale2_colors, N_PLOT_COLORS, 0xFF000000u);
  // The arena block is written before it is read in every frame; touching all of it here would
  // only cost start-up time.
  render_arena_block[0] = '\0';
  reset_hat();
  hit_rect = {};
  int_noise_any = false;
  std::fill_n(int_noise_shown, N_INT_NOISE_FIELDS, false);
  zoom_view = select_view = latch_view = '0';
  view_changed = 0;
  drag_mode = 0;
  zoom_box = false;
  drag_rect = {};
  drag_press_y = 0;
  zoom = {};
  noise_sel_x0 = noise_sel_x1 = noise_sel_y_press = noise_sel_y_release = 0;
  selection = {};
  latched_y_min = latched_y_max = 0;
  selection_px = {};
  side_table_x = right_table_x = overlay_top = 0;
  side_table = false;
  legend_overflow = false;
  label_buffer[0] = '\0';
  graph_valid = false;
  aux_trace_count = 0;
  int_noise_trace_count = 0;
  spot_cursor_active = false;
  zero_based = false;
}

PLOT_STATE::~PLOT_STATE() { destroy_plot_state(this); }

void destroy_plot_state(PLOT_STATE* ps)
{
  ps->hat_sources.free();
  for (int i = MAX_SOURCES - 1; i >= 0; --i) {
    PLOT_TRACES& t = ps->traces[i];
    for (double*& buffer : t.render_buffer) {
      std::free(buffer);
      buffer = nullptr;
    }
    t.render_capacity = 0;
  }
}

bool grow_render_buffers(PLOT_TRACES* t, int points)
{
  if (t->render_capacity >= points) {
    return true;
  }
  for (double*& buffer : t->render_buffer) {
    std::free(buffer);
    buffer = nullptr;
  }
  t->render_capacity = 0;
  const size_t bytes = static_cast<size_t>(points) * sizeof(double);
  t->render_buffer[0] = static_cast<double*>(std::malloc(bytes));
  t->render_buffer[1] = static_cast<double*>(std::malloc(bytes));
  if (t->render_buffer[0] == nullptr || t->render_buffer[1] == nullptr) {
    for (double*& buffer : t->render_buffer) {
      std::free(buffer);
      buffer = nullptr;
    }
    VX_warning_printf("Insufficient memory to render trace data -- close one or more plots");
    return false;
  }
  t->render_capacity = points;
  return true;
}

uint32_t pale_color(uint32_t argb, int factor)
{
  const BYTE_TRIPLE rgb = rgb_to_bytes(argb);
  BYTE_TRIPLE ycc = rgb_to_ycbcr(rgb[0], rgb[1], rgb[2]);
  ycc[0] = static_cast<uint8_t>(std::min(255, ycc[0] * factor));
  const BYTE_TRIPLE out = ycbcr_to_rgb(ycc[0], ycc[1], ycc[2]);
  return 0xFF000000u | uint32_t{out[0]} << 16 | uint32_t{out[1]} << 8 | out[2];
}

void refresh_plot_colors(PLOT_STATE* ps)
{
  {
    std::lock_guard lock(app_lock);
    for (int i = 0; i < N_PLOT_COLORS; ++i) {
      ps->colors[i] = *color_settings[i].color;
    }
  }
  for (int i = 0; i < N_PLOT_COLORS; ++i) {
    const bool trace = i < PC_WINDOW_BKGND;
    ps->pale_colors[i] = trace ? pale_color(ps->colors[i], 5) : 0xFFFFFFFFu;
    ps->pale2_colors[i] = trace ? pale_color(ps->colors[i], 3) : 0xFFFFFFFFu;
  }
}

FRAME_ARENA::FRAME_ARENA(PLOT_STATE* ps) : ARENA(ps->render_arena_block, std::clamp(render_arena_limit, 1, RENDER_ARENA_SIZE), "render_source_list")
{
  ps->render_arena_block[0] = '\0';
  frame_arena_exhausted = false;
}

bool frame_room(ARENA& arena, int64_t bytes)
{
  return bytes >= 0 && int64_t{arena.in_use} + bytes < int64_t{arena.total};
}

void* frame_alloc(ARENA& arena, int64_t bytes)
{
  // Whole multiples of the strictest alignment, so that the next block of any type is aligned
  // too (arrays of ints with odd counts would leave odd offsets behind them).
  constexpr int64_t ALIGNMENT = alignof(std::max_align_t);
  const int64_t rounded = bytes < 0 ? bytes : (bytes + ALIGNMENT - 1) / ALIGNMENT * ALIGNMENT;
  if (!frame_room(arena, rounded)) {
    frame_arena_exhausted = true;
    return nullptr;
  }
  return arena.alloc(static_cast<int>(rounded));
}
