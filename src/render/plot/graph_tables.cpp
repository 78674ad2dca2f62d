#include "render/plot/graph_tables.h"

#include "core/c_locale.h"
#include "model/display_trace.h"
#include "model/noise_group.h"
#include "model/view_letters.h"
#include "platform/dsp/frequency_text.h"
#include "platform/dsp/number_text.h"
#include "render/plot/graph_interaction.h"
#include "render/plot/plot_state.h"
#include "render/plot/side_tables.h"
#include "render/layout/main_layout.h"
#include "settings/settings.h"
#include "render/views/axis_transforms.h"
#include "render/views/label_text.h"
#include "render/views/loglog_interpolation.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <utility>

bool frame_ctrl_tab_held = false;

namespace {

constexpr int CELL_TEXT_SIZE = 64;

// The header of a marker or spur table: the title, and the unit over the value column.
void draw_noise_table_frame(const PLOT_STATE* ps, const SIDE_TABLE& t, const char* title, const char* unit,
                            int unit_column)
{
  char header[CELL_TEXT_SIZE * 2];
  snprintf(header, sizeof header, "   %s", title);
  const SIDE_CELL cells[] = {{0, header}, {unit_column, unit}};
  draw_side_table_frame(ps, t, cells, 2);
}

// A row of a marker or spur table: the offset or name, then the level.
void draw_noise_table_row(const PLOT_STATE* ps, const SIDE_TABLE& t, int r, const char* label, const char* value,
                          uint32_t colour)
{
  const SIDE_CELL cells[] = {{3, label}, {15, value}};
  draw_side_table_row(ps, t, r, cells, 2, colour);
}

void signed_level_text(double level, char* text)
{
  snprintf(text, CELL_TEXT_SIZE, "%+.1f", level);
  clean_num(text, CELL_TEXT_SIZE);
}

}  // namespace

int draw_marker_table(PLOT_STATE* ps, const char* title, const NOISE_GROUP& group, uint32_t row_colour, int y,
                      DISPLAY_TRACE* markers_out)
{
  if (!group.present) {
    return y;
  }
  markers_out->n_markers = 0;
  for (double offset : noise_markers) {
    if (offset < 1e-4) {
      continue;
    }
    int points = 0;
    const double level = spot_noise_at(group, offset, &points);
    if (points > 0 && markers_out->n_markers < DISPLAY_TRACE_MARKERS) {
      markers_out->marker_offset[markers_out->n_markers] = offset;
      markers_out->marker_value[markers_out->n_markers] = level;
      ++markers_out->n_markers;
    }
  }
  const int n = markers_out->n_markers;
  if (n == 0) {
    return y;
  }
  // Exchange sort by offset: there are at most ten markers.
  for (int i = 0; i + 1 < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      if (markers_out->marker_offset[j] < markers_out->marker_offset[i]) {
        std::swap(markers_out->marker_offset[i], markers_out->marker_offset[j]);
        std::swap(markers_out->marker_value[i], markers_out->marker_value[j]);
      }
    }
  }
  const SIDE_TABLE t = fit_side_table(y, n);
  if (t.rows < 0) {
    markers_out->n_markers = 0;
    return y;
  }
  // The list keeps the markers the table shows.
  markers_out->n_markers = t.cut ? std::max(t.rows - 1, 0) : t.rows;
  draw_noise_table_frame(ps, t, title, "   dBc/Hz", 14);
  for (int r = 0; r < t.rows; ++r) {
    char label[CELL_TEXT_SIZE];
    char value[CELL_TEXT_SIZE];
    coarse_freq_printf(markers_out->marker_offset[r], label, CELL_TEXT_SIZE);
    signed_level_text(markers_out->marker_value[r], value);
    draw_noise_table_row(ps, t, r, label, value, row_colour);
  }
  return side_table_bottom(t);
}

int draw_spur_table(PLOT_STATE* ps, const char* title, const NOISE_GROUP& group, uint32_t row_colour, int y)
{
  const int n_spurs = std::clamp(group.n_spurs, 0, MAX_PAM_SPUR_ENTRIES);
  int listed[MAX_PAM_SPUR_ENTRIES];
  int n = 0;
  for (int i = 0; i < n_spurs; ++i) {
    if (!group.spurs[i].suppressed || frame_ctrl_tab_held) {
      listed[n++] = i;
    }
  }
  if (n == 0) {
    return y;
  }
  const SIDE_TABLE t = fit_side_table(y, n);
  if (t.rows <= 0) {
    return y;
  }
  draw_noise_table_frame(ps, t, title, "   dBc", 15);
  for (int r = 0; r < t.rows; ++r) {
    const NOISE_SPUR& spur = group.spurs[listed[r]];
    char label[CELL_TEXT_SIZE];
    char value[CELL_TEXT_SIZE];
    if (spur.name[0] != '\0') {
      snprintf(label, CELL_TEXT_SIZE, "%.*s", SPUR_LABEL_SIZE - 1, spur.name);
    } else {
      snprintf(label, CELL_TEXT_SIZE, "%.1f", spur.abs_offset);
      clean_num(label, CELL_TEXT_SIZE);
    }
    signed_level_text(group.gain + spur.level, value);
    draw_noise_table_row(ps, t, r, label, value, row_colour);
  }
  return side_table_bottom(t);
}

void draw_segment_boxes(PLOT_STATE* ps, const PLOT_TRACES& traces)
{
  if (!traces.show_segments) {
    return;
  }
  const int u = main_font_px;
  const int pitch = main_font_em_px + 2;
  const int top = 3 * u;
  const int last_column = std::max(graph_width - 1, 0);
  for (int i = 0; i < traces.n_stages; ++i) {
    const NOISE_STAGE_VIEW& stage = traces.stages[i];
    // A stage that has averaged nothing has no gain to show.
    if (stage.averages < 1 || !(stage.lowest_offset > 0) || !(stage.highest_offset > 0)) {
      continue;
    }
    const double x0 = log_x_to_pixel(stage.lowest_offset);
    const double x1 = log_x_to_pixel(stage.highest_offset);
    if (x1 < 0 || x0 > last_column) {
      continue;
    }
    char count[CELL_TEXT_SIZE];
    char gain[CELL_TEXT_SIZE];
    c_snprintf(count, sizeof count, "NCorr=%d", stage.averages);
    c_snprintf(gain, sizeof gain, "(%0.1lf dB)", 10 * std::log10(std::sqrt(static_cast<double>(stage.averages))));
    const int width =
        std::max(kwl_text_width_px(count, main_font, false), kwl_text_width_px(gain, main_font, false)) + 2 * u;
    const double middle = (std::clamp(x0, 0.0, double(last_column)) + std::clamp(x1, 0.0, double(last_column))) / 2;
    const int left = std::clamp(static_cast<int>(std::lround(middle)) - width / 2, 0, std::max(last_column - width, 0));
    pane_fill_rect(*graph_pane, left, top, left + width, top + 2 * pitch + 4, ps->colors[PC_WINDOW_BKGND]);
    const uint32_t colour = ps->colors[PC_TRACE_1 + stage.stage % 8];
    pane_draw_text(*graph_pane, left + u, top + 2, main_font, count, colour);
    pane_draw_text(*graph_pane, left + u, top + 2 + pitch, main_font, gain, colour);
  }
}

int draw_spot_xdev_table(PLOT_STATE* ps, int y)
{
  const int view = INI_measurement;
  const int em = main_font_em_px;
  const int u = main_font_px;
  char header[CELL_TEXT_SIZE * 2] = "";
  if (ps->spot_cursor_active && measurement_family(view) == FAMILY_DEVIATION) {
    const char* name = view == 'M' ? "MTIE" : view == 'a' ? "ADEV" : view == 'h' ? "HDEV" : view == 'm' ? "MDEV" : "TDEV";
    char tau[LABEL_TEXT_SIZE];
    tau_text(INI_spot_tau, false, tau, LABEL_TEXT_SIZE, false);
    snprintf(header, sizeof header, "%s at %s", name, tau);
  }
  // Column widths.
  int label_width = 0;
  int name_width = kwl_text_width_px("Source", main_font, false);
  int n_sources = 0;
  for (int i = ps->hat_sources.first(); i >= 0; i = ps->hat_sources.next(i)) {
    const HAT_SOURCE& source = ps->hat_sources[i];
    char label[8];
    snprintf(label, sizeof label, "%.6s", source.label);
    if (label[0] != '\0') {
      label_width = std::max(label_width, kwl_text_width_px(label, main_font, false));
    }
    name_width = std::max(name_width, kwl_text_width_px(ps->hat_sources.name(i), main_font, false));
    ++n_sources;
  }
  const int ch_column = label_width > 0 ? std::max(kwl_text_width_px("Ch", main_font, false), label_width) + 2 * u : 0;
  const int name_column = name_width + 2 * u;
  const int value_column = header[0] != '\0' ? kwl_text_width_px(header, main_font, false) + 2 * u : 0;
  const int top = y + em;
  const int bottom = top + em * (n_sources + 3);
  pane_fill_rect(*graph_pane, 2 * u, top, ch_column + name_column + value_column + 4 * u, bottom,
                 ps->colors[PC_WINDOW_BKGND]);
  const int x_ch = 4 * u;
  const int x_name = x_ch + ch_column;
  const int x_value = x_name + name_column;
  const int header_y = top + em / 2;
  if (ch_column > 0) {
    pane_draw_text(*graph_pane, x_ch, header_y, main_font, "Ch", ps->colors[PC_BLACK_TEXT]);
  }
  pane_draw_text(*graph_pane, x_name, header_y, main_font, "Source", ps->colors[PC_BLACK_TEXT]);
  if (header[0] != '\0') {
    pane_draw_text(*graph_pane, x_value, header_y, main_font, header, ps->colors[PC_BLACK_TEXT]);
  }
  const double spot_column = log_x_to_pixel(INI_spot_tau);
  const bool spot_in_graph = spot_column >= 0 && spot_column < graph_width;
  int row_y = top + em + 2 * (em / 2);
  int j = 0;
  for (int i = ps->hat_sources.first(); i >= 0; i = ps->hat_sources.next(i), ++j) {
    const HAT_SOURCE& source = ps->hat_sources[i];
    const uint32_t colour = ps->colors[std::max(PC_TRACE_1 + 8 - j, static_cast<int>(PC_TRACE_1))];
    char label[8];
    snprintf(label, sizeof label, "%.6s", source.label);
    if (ch_column > 0) {
      pane_draw_text(*graph_pane, x_ch, row_y, main_font, label, colour);
    }
    pane_draw_text(*graph_pane, x_name, row_y, main_font, ps->hat_sources.name(i), colour);
    if (header[0] != '\0' && spot_in_graph) {
      const double sigma = loglog_interpolate(source.tau, source.sigma, std::clamp(source.count, 0, MAX_HAT_POINTS),
                                              INI_spot_tau, 0);
      if (sigma != NO_TABLE_VALUE) {
        char value[CELL_TEXT_SIZE];
        snprintf(value, CELL_TEXT_SIZE, "%.2E", sigma);
        pane_draw_text(*graph_pane, x_value, row_y, main_font, value, colour);
      }
    }
    row_y += em + em / 4;
  }
  return bottom;
}
