#include "render/plot/frame_layout.h"

#include "model/view_letters.h"
#include "render/plot/frame_renderer.h"
#include "render/plot/plot_slots.h"
#include "render/plot/aux_trace_columns.h"
#include "render/plot/plot_state.h"
#include "render/layout/main_layout.h"
#include "settings/settings.h"
#include "render/views/axis_transforms.h"

#include <algorithm>

namespace {

int left_margin(int view)
{
  switch (view) {
  case 'A':
  case 'P':
    return 7 * main_font_px;
  case 'F':
  case 'f':
    return 9 * main_font_px;
  case 'M':
  case 'a':
  case 'h':
  case 'm':
  case 't':
    return 8 * main_font_px;
  case 'p':
  case 'w':
    return 10 * main_font_px;
  default:
    return 120;
  }
}

void set_rect(KWL_PANE& pane, int x0, int y0, int x1, int y1)
{
  pane.x0 = x0;
  pane.y0 = y0;
  pane.x1 = x1;
  pane.y1 = y1;
}

}  // namespace

bool layout_frame(PLOT_STATE* ps, int view, int flags, int loaded)
{
  const int W = client_width;
  const int H = client_height;
  const int family = measurement_family(view);
  const int m = left_margin(view);
  int x0 = m;
  int x1 = std::min(W - m / 2 - 1, m + MAX_CHART_WIDTH - 1);

  ps->side_table_x = x1 - 20 * main_font_px;
  ps->right_table_x = W - 2 * main_font_px;
  ps->side_table = INI_table != 0 && (family == FAMILY_DEVIATION || family == FAMILY_PHASE_FREQUENCY ||
                                      is_noise_view(view));
  if (ps->side_table) {
    if (view == 'f') {
      ps->side_table_x = x1 - 42 * main_font_px;
    } else if (view == 'p' || view == 'w') {
      ps->side_table_x = x1 - 22 * main_font_px;
    }
    x1 = ps->side_table_x - 2 * main_font_px;
  }

  ps->int_noise_trace_count = 0;
  ps->aux_trace_count = 0;
  if (view == 'P' && INI_show_int_traces && ps->int_noise_any) {
    ps->int_noise_trace_count = static_cast<int>(std::count(ps->int_noise_shown, ps->int_noise_shown + N_INT_NOISE_FIELDS, true));
    x1 -= (9 * ps->int_noise_trace_count + 1) * small_font_px;
  } else if ((ps->aux_trace_count = aux_trace_columns_wanted(view)) > 0) {
    x1 -= (7 * ps->aux_trace_count + 1) * small_font_px;
  }

  ps->overlay_top = 0;
  const int top = large_font_em_px + 2 * main_font_em_px + 20;
  const int legend = legend_height(loaded);
  const int bottom = top + 8 * ((H - 4 * main_font_em_px - top - legend - line_pitch + 1) / 8);
  set_rect(*chart_pane, x0, top, x1, bottom);
  set_rect(*overlay_pane, 0, top, W - 1, bottom);

  int inset_x = measurement_x_axis(view) == AXIS_LINEAR ? 12 : 0;
  int inset_y = measurement_y_axis(view) == AXIS_LINEAR ? 12 : 0;
  if (view == 'F') {
    inset_x = inset_y = 4;
  } else if (is_noise_view(view)) {
    inset_x = inset_y = 0;
  }
  int inset_top = inset_y;
  if (family == FAMILY_PHASE_FREQUENCY && INI_cursor_meas != '0' && (flags & FRAME_READOUT) != 0) {
    inset_top += label_pitch;
  }
  set_rect(*graph_pane, x0 + inset_x, top + inset_top, x1 - inset_x, bottom - inset_y);
  const int chart_w = x1 - x0 + 1;
  const int chart_h = bottom - top + 1;
  const int graph_w = graph_pane->x1 - graph_pane->x0 + 1;
  const int graph_h = graph_pane->y1 - graph_pane->y0 + 1;
  if (chart_w < 10 || chart_h < 10 || graph_w < 10 || graph_h < 10) {
    return false;
  }
  axis_pane = graph_pane.get();
  graph_width = graph_w;
  ps->hit_rect = {graph_pane->x0 - GRAPH_HIT_MARGIN, graph_pane->y0 - GRAPH_HIT_MARGIN,
                  graph_pane->x1 + GRAPH_HIT_MARGIN, graph_pane->y1 + GRAPH_HIT_MARGIN};

  const int cy0 = top + 32;
  const int cy1 = std::min(cy0 + 26 * fixed_font_em_px + 64, graph_pane->y1 - 8) + 8;
  const int cx0 = W / 2 - (W / 2) / 2;
  const int cx1 = cx0 + W / 2 - 1;
  set_rect(*console_pane, cx0, cy0, cx1, cy1);
  set_rect(*console_text_pane, cx0 + 8, cy0 + 2 * fixed_font_em_px + 17, cx1 - 8, cy1 - 4);
  return true;
}

int legend_height(int loaded) { return (loaded + 1) * (main_font_em_px + 2) + 9; }
