#include "render/plot/aux_trace_columns.h"

#include "core/c_locale.h"
#include "core/number_helpers.h"
#include "model/aux_traces.h"
#include "model/plot_table.h"
#include "model/source.h"
#include "model/view_letters.h"
#include "platform/dsp/number_text.h"
#include "render/layout/main_layout.h"
#include "render/pane_drawing.h"
#include "render/plot/graph_interaction.h"
#include "render/plot/plot_slots.h"
#include "render/plot/plot_state.h"
#include "render/plot/trace_polyline.h"
#include "render/views/axis_transforms.h"
#include "render/window_layer.h"
#include "settings/settings.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int TEXT_SIZE = 96;
constexpr int DIVISIONS = 10;
constexpr gfx::Argb HIDDEN_COLOUR = 0xFFD2D2D2;
constexpr float AUX_PEN_WIDTH = 1.3f;

struct COLUMN_BOX {
  int left;
  int right;
  int top;
  int bottom;
};

COLUMN_BOX column_box(int k)
{
  const KWL_PANE& chart = *chart_pane;
  const int s = small_font_px;
  return {chart.x1 + 7 * s * k + s, chart.x1 + 7 * s * k + 7 * s + s,
          chart.y0 - round_to_i32(3.5 * small_font_em_px) - 2, chart.y1 + 2};
}

bool pointer_in(const COLUMN_BOX& box)
{
  return plot_pointer_x >= box.left && plot_pointer_x <= box.right && plot_pointer_y >= box.top &&
         plot_pointer_y <= box.bottom;
}

bool pointer_in_graph()
{
  const KWL_PANE& graph = *graph_pane;
  return plot_pointer_x >= graph.x0 && plot_pointer_x <= graph.x1 && plot_pointer_y >= graph.y0 &&
         plot_pointer_y <= graph.y1;
}

// A value in the trace's format followed by the unit; a difference as "d=" and both.
void value_text(const AUX_TRACE& trace, bool difference, double value, char* out, int size)
{
  char number[TEXT_SIZE];
  c_snprintf(number, sizeof number, safe_value_format(trace.format), value);
  if (difference)
    c_snprintf(out, size, "d=%s%s", number, trace.unit);
  else
    c_snprintf(out, size, "%s %s", number, trace.unit);
}

// "@ " and the time, in the largest unit it fills.
void time_text(double seconds, char* out, int size)
{
  if (seconds >= 86400)
    c_snprintf(out, size, "@ %.1lfd", seconds / 86400);
  else if (seconds < 1)
    c_snprintf(out, size, "@ %.2lfs", seconds);
  else if (seconds < 3600)
    c_snprintf(out, size, "@ %.0lfs", seconds);
  else
    c_snprintf(out, size, "@ %.1lfh", seconds / 3600);
}

void draw_scale(const AUX_TRACE& trace, const COLUMN_BOX& box, gfx::Argb colour)
{
  const KWL_PANE& chart = *chart_pane;
  pane_draw_line(*main_pane, box.left, chart.y0 - 2, box.left, chart.y1 + 2, colour);
  pane_draw_line(*main_pane, box.left + 1, chart.y0 - 2, box.left + 1, chart.y1 + 2, colour);
  char text[TEXT_SIZE];
  c_snprintf(text, sizeof text, "%s %.1lf %s/div", trace.name, trace.span_per_div, trace.unit);
  pane_draw_text_rotated(*main_pane, (box.left + box.right) / 2.0, (chart.y0 + chart.y1) / 2.0, small_font, text,
                         colour, 270, false);
  const double half = DIVISIONS / 2.0;
  for (int l = 0; l <= DIVISIONS; ++l) {
    c_snprintf(text, sizeof text, safe_value_format(trace.format), (l - half) * trace.span_per_div + trace.center);
    clean_num(text, sizeof text);
    const double row = lin_y_to_pixel(axis_y_min + l * (axis_y_max - axis_y_min) / DIVISIONS);
    pane_draw_text(*main_pane, box.left + 3, graph_pane->y0 + static_cast<int>(row) - small_font_em_px / 2,
                   small_font, text, colour);
  }
}

void draw_readout(const PLOT_STATE* ps, const AUX_TRACE& trace, const COLUMN_BOX& box, gfx::Argb colour)
{
  if (trace.points() == 0) return;
  const double x = (box.left + box.right) / 2.0;
  const double y = box.top + round_to_i32(2.5 * small_font_em_px);
  const AUX_PIXEL_SCALE scale = aux_pixel_scale();
  char text[TEXT_SIZE];
  if (ps->drag_mode == 4) {
    double difference;
    if (plot_y_unlocked())
      difference = trace.value_at_pixel(ps->drag_rect.y1, scale) - trace.value_at_pixel(ps->drag_rect.y0, scale);
    else
      difference = trace.value_at(pixel_to_lin_x(ps->drag_rect.x1), nullptr) -
                   trace.value_at(pixel_to_lin_x(ps->drag_rect.x0), nullptr);
    value_text(trace, true, difference, text, sizeof text);
  } else if (ps->select_view != '0' &&
             measurement_family(ps->select_view) == measurement_family(INI_measurement)) {
    value_text(trace, true, trace.value_at(ps->selection.x1, nullptr) - trace.value_at(ps->selection.x0, nullptr), text,
               sizeof text);
  } else if (kwl_active && pointer_in_graph()) {
    const double t = pixel_to_lin_x(plot_pointer_x - graph_pane->x0);
    char when[TEXT_SIZE];
    time_text(t, when, sizeof when);
    pane_draw_text_rotated(*main_pane, x, y - small_font_em_px, small_font, when, colour, 0, false);
    value_text(trace, false, trace.value_at(t, nullptr), text, sizeof text);
  } else {
    value_text(trace, false, trace.y_last, text, sizeof text);
  }
  pane_draw_text_rotated(*main_pane, x, y, small_font, text, colour, 0, false);
}

void highlight(const COLUMN_BOX& box, gfx::Argb colour)
{
  pane_fill_rect(*main_pane, box.left, box.top, box.right, box.bottom, (colour & 0x00FFFFFF) | 0x30000000);
  for (int inset = 0; inset < 3; ++inset)
    pane_draw_rect(*main_pane, box.left + inset, box.top + inset, box.right - inset, box.bottom - inset, colour);
}

}  // namespace

int aux_trace_columns_wanted(int view)
{
  if (measurement_family(view) != FAMILY_PHASE_FREQUENCY || !INI_show_aux_chans || !(INI_debug_mode || dev_mode))
    return 0;
  SOURCE* source = visible_source_at_display_position(INI_selected_source);
  if (source == nullptr) return 0;
  SOURCE_LOCK lock(*source);
  return source->aux_traces.count();
}

AUX_PIXEL_SCALE aux_pixel_scale()
{
  const double height = graph_pane->y1 - graph_pane->y0;
  return {height, pixel_to_lin_y(0), pixel_to_lin_y(height)};
}

void draw_aux_traces(PLOT_STATE* ps, ARENA& arena)
{
  SOURCE* source = visible_source_at_display_position(INI_selected_source);
  if (measurement_family(INI_measurement) != FAMILY_PHASE_FREQUENCY || !ps->graph_valid || source == nullptr) return;
  SOURCE_LOCK lock(*source);
  if (!source->has_phase_data()) return;
  int most = 0;
  for (const AUX_TRACE* trace = source->aux_traces.first(); trace != nullptr; trace = AUX_TRACE_TABLE::next(trace))
    most = std::max(most, trace->points());
  const int c = most + 1;
  if (!frame_room(arena, 2 * static_cast<int64_t>(c) * static_cast<int64_t>(sizeof(double)))) return;
  double* times = frame_array<double>(arena, c);
  double* values = frame_array<double>(arena, c);
  if (!kwl_active) hovered_aux_trace = dragged_aux_trace = nullptr;
  const unsigned style = INI_tick_marks ? STYLE_SOLID | STYLE_MARK_POINTS : STYLE_SOLID;
  int k = 0;
  for (AUX_TRACE* trace = source->aux_traces.first(); trace != nullptr; trace = AUX_TRACE_TABLE::next(trace), ++k) {
    const bool hidden = (trace->flags & AUX_HIDDEN) != 0;
    const gfx::Argb colour = hidden ? HIDDEN_COLOUR : ps->colors[PC_AUX_1 + k];
    const int n = trace->prepare_points(axis_x_min, axis_y_min, axis_x_max, axis_y_max, DIVISIONS, times, values, 0,
                                        trace->points() - 1);
    if (n > 0 && !hidden)
      draw_trace_polyline(ps, AUX_PEN_WIDTH, style, colour, lin_x_to_pixel, lin_y_to_pixel, times, values, n, nullptr,
                          arena);
    const COLUMN_BOX box = column_box(k);
    if (kwl_active && ((dragged_aux_trace == nullptr && pointer_in(box)) || dragged_aux_trace == trace)) {
      highlight(box, colour);
      hovered_aux_trace = trace;
    }
    draw_scale(*trace, box, colour);
    draw_readout(ps, *trace, box, colour);
  }
}
