#include "render/plot/integrated_noise_table.h"

#include "core/c_locale.h"
#include "core/number_helpers.h"
#include "model/display_trace.h"
#include "model/nearest_index.h"
#include "model/noise_group.h"
#include "model/view_letters.h"
#include "platform/dsp/frequency_text.h"
#include "platform/dsp/number_text.h"
#include "render/pane_drawing.h"
#include "render/plot/graph_interaction.h"
#include "render/plot/noise_traces.h"
#include "render/plot/plot_slots.h"
#include "render/plot/plot_state.h"
#include "render/plot/trace_polyline.h"
#include "render/window_layer.h"
#include "render/layout/main_layout.h"
#include "settings/settings.h"
#include "render/views/axis_transforms.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

constexpr int TEXT_SIZE = 96;
constexpr gfx::Argb HALO_COLOUR = 0xFFFFFFFF;
constexpr float HALO_WIDTH = 6.0f;
constexpr float TRACE_WIDTH = 2.0f;

// The five figures in drawing order; shown is the index of the figure's flag in int_noise_shown.
struct INT_FIGURE {
  INTEGRATED_KIND kind;
  int shown;
  const char* title;
  const char* unit;
  const char* label_format;
  const char* readout_format;
};

constexpr INT_FIGURE FIGURES[] = {
    {INT_SSB_DB, 3, "SSB Carrier/Noise", "dB", "%.01lf", "%.01lf"},
    {INT_RMS_RAD, 0, "RMS Integrated Noise", "rad", "%.2lE", "%.3lG"},
    {INT_RMS_DEG, 1, "RMS Integrated Noise", "deg", "%.2lE", "%.3lG"},
    {INT_RESIDUAL_FM, 4, "Residual FM", "Hz", "%.2lE", "%.3lG"},
    {INT_JITTER, 2, "RMS Time Jitter", "s", "%.01lE", "%.02lG"},
};

// The plot's export buffer of a figure.
DISPLAY_TRACE& export_buffer(SOURCE& source, const INT_FIGURE& figure)
{
  return source.display_traces[TRACE_SSB_CARRIER_NOISE + static_cast<int>(figure.kind)];
}

// The box of a figure's scale column on main_pane.
struct SCALE_COLUMN {
  int left;
  int right;
  int top;
  int bottom;
};

SCALE_COLUMN scale_column(int position)
{
  const KWL_PANE& chart = *chart_pane;
  const int s = small_font_px;
  return {chart.x1 + 9 * s * position + s, chart.x1 + 9 * s * position + 9 * s + 4,
          chart.y0 - round_to_i32(3.5 * small_font_em_px) - 2, chart.y1 + 2};
}

// The figure value drawn at a graph row.
double value_at_row(const INT_NOISE_SCALE& scale, double row)
{
  return (pixel_to_lin_y(row) - scale.shift) / scale.scale;
}

void draw_scale(const PLOT_STATE* ps, const INT_FIGURE& figure, const INT_NOISE_SCALE& scale, int divisions,
                const SCALE_COLUMN& box, gfx::Argb colour)
{
  const KWL_PANE& chart = *chart_pane;
  if (ps->drag_mode == 4) {
    pane_fill_rect(*main_pane, box.left, box.top, box.right, box.bottom, ps->colors[PC_WINDOW_BKGND]);
  }
  pane_draw_line(*main_pane, box.left, chart.y0 - 2, box.left, chart.y1 + 2, colour);
  pane_draw_line(*main_pane, box.left + 1, chart.y0 - 2, box.left + 1, chart.y1 + 2, colour);
  char text[TEXT_SIZE];
  c_snprintf(text, sizeof text, "%s (%s)", figure.title, figure.unit);
  pane_draw_text_rotated(*main_pane, box.right - small_font_px, (chart.y0 + chart.y1) / 2.0, small_font, text, colour,
                         270, false);
  for (int j = 0; j <= divisions; ++j) {
    c_snprintf(text, sizeof text, figure.label_format, scale.lo + j * (scale.hi - scale.lo) / divisions);
    clean_num(text, sizeof text);
    const double row = lin_y_to_pixel(axis_y_min + j * (axis_y_max - axis_y_min) / divisions);
    pane_draw_text(*main_pane, box.left + 2, graph_pane->y0 + static_cast<int>(row) - small_font_em_px / 2,
                   small_font, text, colour);
  }
}

// The readout of a figure: the difference over the drag rectangle or the selection, else, while
// the application has the mouse, the value under the pointer with its offset below it.
void draw_readout(const PLOT_STATE* ps, const NOISE_GROUP& group, const INT_FIGURE& figure,
                  const INT_NOISE_SCALE& scale, const SCALE_COLUMN& box, gfx::Argb colour)
{
  const double x = (box.left + box.right) / 2.0;
  const double y = box.top + round_to_i32(2.5 * small_font_em_px);
  const double* values = group.integrated[figure.kind];
  const int lo = group.int_lo;
  const int hi = group.int_hi;
  char number[TEXT_SIZE];
  char text[TEXT_SIZE];
  if (ps->drag_mode == 4) {
    if (std::fabs(scale.scale) > 1e-20) {
      c_snprintf(number, sizeof number, figure.readout_format,
                 value_at_row(scale, ps->drag_rect.y1) - value_at_row(scale, ps->drag_rect.y0));
      c_snprintf(text, sizeof text, "d=%s%s", number, figure.unit);
      pane_draw_text_rotated(*main_pane, x, y, small_font, text, colour, 0, false);
    }
    return;
  }
  if (ps->select_view != '0' && measurement_family(ps->select_view) == FAMILY_PHASE_NOISE) {
    const double first = group.int_offset[lo];
    const double last = group.int_offset[hi];
    const double a = ps->selection.x0;
    const double b = ps->selection.x1;
    if (a >= first && a <= last && b >= first && b <= last) {
      c_snprintf(number, sizeof number, figure.readout_format,
                 values[nearest_index(group.int_offset, lo, hi, a)] - values[nearest_index(group.int_offset, lo, hi, b)]);
      c_snprintf(text, sizeof text, "d=%s%s", number, figure.unit);
      pane_draw_text_rotated(*main_pane, x, y, small_font, text, colour, 0, false);
    }
    return;
  }
  const KWL_PANE& graph = *graph_pane;
  if (!kwl_active || plot_pointer_x < graph.x0 || plot_pointer_x > graph.x1 || plot_pointer_y < graph.y0 ||
      plot_pointer_y > graph.y1) {
    return;
  }
  const double offset = pixel_to_log_x_raw(plot_pointer_x - graph.x0);
  bool inside = false;
  const int index = noise_trace_index_at(group, offset, &inside);
  if (!inside) {
    return;
  }
  char frequency[TEXT_SIZE];
  if (offset >= 9.999) {
    coarse_freq_printf(offset, frequency, sizeof frequency);
  } else {
    c_snprintf(frequency, sizeof frequency, "%.3lf Hz", offset);
  }
  c_snprintf(text, sizeof text, "@ %s", frequency);
  pane_draw_text_rotated(*main_pane, x, y + small_font_em_px, small_font, text, colour, 0, false);
  c_snprintf(number, sizeof number, figure.readout_format, values[index]);
  c_snprintf(text, sizeof text, "%s %s", number, figure.unit);
  pane_draw_text_rotated(*main_pane, x, y, small_font, text, colour, 0, false);
}

}  // namespace

bool int_noise_scale(double min, double max, int divisions, INT_NOISE_SCALE* out)
{
  if (!(max - min >= 1e-30)) {
    return false;
  }
  const double pad = (max - min) / (2 * divisions);
  out->hi = max + pad;
  out->lo = min > 0 ? std::max(min - pad, 0.0) : min - pad;
  out->scale = (axis_y_max - axis_y_min) / (out->hi - out->lo);
  out->shift = axis_y_min - out->scale * out->lo;
  return true;
}

void draw_integrated_noise_table(PLOT_STATE* ps, ARENA& arena)
{
  int slot = 0;
  SOURCE* source = visible_source_at_display_position(INI_selected_source, &slot);
  if (INI_measurement != 'P' || !ps->graph_valid || source == nullptr) {
    return;
  }
  SOURCE_LOCK lock(*source);
  for (const INT_FIGURE& figure : FIGURES) {
    export_buffer(*source, figure).count = 0;
  }
  const NOISE_GROUP& group = ps->traces[slot].XPN;
  if (!group.int_valid || group.int_lo < 0 || group.int_hi < group.int_lo) {
    return;
  }
  const int lo = group.int_lo;
  const int d = group.int_hi - lo + 1;
  double* mapped = frame_array<double>(arena, d);
  if (mapped == nullptr) {
    return;
  }
  // A span under 5 dB still gets one division.
  const int divisions = std::max(1, round_to_i32((axis_y_max - axis_y_min) / 10));
  int position = 0;
  for (const INT_FIGURE& figure : FIGURES) {
    INT_NOISE_SCALE scale;
    if (!ps->int_noise_shown[figure.shown] ||
        !int_noise_scale(group.int_min[figure.kind], group.int_max[figure.kind], divisions, &scale)) {
      continue;
    }
    double* columns = frame_array<double>(arena, std::max(graph_width, 1));
    if (columns == nullptr) {
      continue;
    }
    std::fill_n(columns, std::max(graph_width, 1), DBL_MAX);
    const double* values = group.integrated[figure.kind] + lo;
    for (int j = 0; j < d; ++j) {
      mapped[j] = scale.scale * values[j] + scale.shift;
    }
    const gfx::Argb colour = ps->colors[PC_AUX_1 + position];
    const double* offsets = group.int_offset + lo;
    draw_trace_polyline(ps, HALO_WIDTH, STYLE_SOLID, HALO_COLOUR, log_x_to_pixel, lin_y_to_pixel, offsets, mapped, d,
                        nullptr, arena);
    const unsigned style = INI_tick_marks ? STYLE_SOLID | STYLE_MARK_POINTS : STYLE_SOLID;
    draw_trace_polyline(ps, TRACE_WIDTH, style, colour, log_x_to_pixel, lin_y_to_pixel, offsets, mapped, d, columns,
                        arena);
    store_column_trace(columns, graph_width, scale.scale, scale.shift,
                       export_buffer(*source, figure));
    const SCALE_COLUMN box = scale_column(position);
    draw_scale(ps, figure, scale, divisions, box, colour);
    draw_readout(ps, group, figure, scale, box, colour);
    ++position;
  }
}
