#include "render/plot/graph_composition.h"

#include "render/plot/aux_trace_columns.h"
#include "render/plot/plot_slots.h"
#include "model/view_letters.h"
#include "platform/sys/clocks.h"
#include "platform/dsp/number_text.h"
#include "render/plot/deviation_traces.h"
#include "render/plot/graph_tables.h"
#include "render/plot/grid_painters.h"
#include "render/plot/integrated_noise_table.h"
#include "render/plot/mask_lines.h"
#include "render/plot/noise_traces.h"
#include "render/plot/plot_state.h"
#include "render/plot/side_tables.h"
#include "render/plot/trace_polyline.h"
#include "render/layout/main_layout.h"
#include "settings/settings.h"
#include "render/views/axis_transforms.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr int TITLE_SIZE = 160;
constexpr int LINE_SIZE = 160;
constexpr int TREND_BRIGHTNESS = 2;   // the trend line's luma factor over its trace colour

bool is_phase_view(int view) { return measurement_family(view) == FAMILY_PHASE_FREQUENCY; }

const char* title_base(int view)
{
  switch (view) {
  case 'A': return "AM Noise \xE2\x84\xB3(f) in dBc/Hz";
  case 'F': return "Frequency Spectrum";
  case 'M': return "Maximum Time Interval Error";
  case 'P': return "Phase Noise \xE2\x84\x92(f) in dBc/Hz";
  case 'a': return "Allan Deviation";
  case 'f': return "Frequency Difference";
  case 'h': return "Hadamard Deviation";
  case 'm': return "Modified Allan Deviation";
  case 'p': return "Phase Difference";
  case 't': return "Time Deviation";
  case 'w': return "Original Phase Difference";
  default: return "";
  }
}

// The pieces of a deviation title: text, then subscript, then text; null where a view has none.
struct TITLE_PIECES {
  const char* lead;
  const char* subscript;
  const char* tail;
};

bool deviation_title_pieces(int view, TITLE_PIECES* pieces)
{
  switch (view) {
  case 'a': *pieces = {"Allan Deviation \xCF\x83", "y", "(\xCF\x84)"}; return true;
  case 'm': *pieces = {"Modified Allan Deviation (Mod \xCF\x83", "y", "(\xCF\x84))"}; return true;
  case 'h': *pieces = {"Hadamard Deviation H\xCF\x83", "y", "(\xCF\x84)"}; return true;
  case 't': *pieces = {"Time Deviation \xCF\x83", "x", "(\xCF\x84)"}; return true;
  case 'M': *pieces = {"Maximum Time Interval Error MTIE", nullptr, "(\xCF\x84)"}; return true;
  default: return false;
  }
}

void title_suffix(const PLOT_STATE* ps, int view, char* suffix, int size)
{
  suffix[0] = '\0';
  const bool hz = view == 'f' && INI_freq_Y_Hz;
  if (is_phase_view(view)) {
    if (INI_linear_resid) {
      snprintf(suffix, size, "%s", hz ? " (Linear residual Hz" : " (Linear residual");
    }
    if (ps->zero_based) {
      if (suffix[0] != '\0') {
        strncat(suffix, ", zero-based", size - strlen(suffix) - 1);
      } else {
        snprintf(suffix, size, "%s", hz ? " (Hz, zero-based" : " (Zero-based");
      }
    }
  } else if (measurement_family(view) == FAMILY_DEVIATION && ps->hat_active) {
    snprintf(suffix, size, " (%d-cornered hat", ps->hat_source_count);
  }
  if (suffix[0] == '\0') {
    if (hz) {
      snprintf(suffix, size, " (Hz)");
    }
  } else {
    strncat(suffix, ")", size - strlen(suffix) - 1);
  }
}

int text_width(const KWL_FONT& font, const char* text) { return static_cast<int>(std::lround(kwl_text_width(font, text, false))); }

SOURCE* selected_drawn_source(int* slot)
{
  return visible_source_at_display_position(INI_selected_source, slot);
}

// Calls fn(display position, slot, render block) for every plot the frame draws.
template <class FN>
void for_each_drawn_plot(PLOT_STATE* ps, FN fn)
{
  for (int position = 0; position < MAX_SOURCES; ++position) {
    int slot = 0;
    SOURCE* source = visible_source_at_display_position(position, &slot);
    if (source != nullptr) {
      fn(position, source, ps->traces[slot]);
    }
  }
}

// Step 1: background and frame of the chart.
void draw_chart_background(PLOT_STATE* ps, int view)
{
  if (is_phase_view(view) && measurement_family(ps->zoom_view) == FAMILY_PHASE_FREQUENCY && !ps->graph_valid) {
    axis_y_min = ps->zoom.y0;
    axis_y_max = ps->zoom.y1;
    ps->graph_valid = true;
  }
  if (!ps->graph_valid) {
    return;
  }
  int fill = -1;
  if (strchr("AFMPahmt", view) != nullptr && view != 0) {
    fill = PC_TRACE_BKGND;
  } else if (view == 'f' || view == 'p' || view == 'w') {
    fill = PC_LIN_TRACE_BKGND;
  }
  if (fill >= 0) {
    pane_clear(*graph_pane, ps->colors[INI_high_contrast ? PC_WINDOW_BKGND : fill]);
  }
  const KWL_PANE& chart = *chart_pane;
  pane_draw_rect(*main_pane, chart.x0 - 1, chart.y0 - 1, chart.x1 + 1, chart.y1 + 1, ps->colors[PC_OUTER_GRAT_FRAME]);
  const KWL_PANE& graph = *graph_pane;
  if (graph.x0 != chart.x0 || graph.y0 != chart.y0 || graph.x1 != chart.x1 || graph.y1 != chart.y1) {
    pane_draw_rect(*main_pane, chart.x0 - 2, chart.y0 - 2, chart.x1 + 2, chart.y1 + 2, ps->colors[PC_OUTER_GRAT_FRAME]);
  }
}

// Step 2: the axis title; returns its top row.
int draw_axis_title(PLOT_STATE* ps, int view)
{
  const KWL_PANE& chart = *chart_pane;
  const int top = chart.y0 - (large_font_em_px + 2 * main_font_em_px);
  const int centre = (chart.x0 + chart.x1) / 2;
  if (title_base(view)[0] == '\0') {
    return top;
  }
  char suffix[TITLE_SIZE];
  title_suffix(ps, view, suffix, TITLE_SIZE);
  const int selected = std::clamp(INI_selected_source, 0, MAX_SOURCES - 1);
  if (view == 'P' && INI_show_AM_overlay) {
    char pm[2 * TITLE_SIZE];
    char am[2 * TITLE_SIZE];
    snprintf(pm, sizeof pm, "%s%s", title_base('P'), suffix);
    snprintf(am, sizeof am, "%s%s", title_base('A'), suffix);
    const int pm_width = text_width(large_font, pm);
    const int gap = pm_width / 10;
    const int x = centre - (pm_width + gap + text_width(large_font, am)) / 2;
    pane_draw_text(*main_pane, x, top, large_font, pm, ps->colors[PC_TRACE_1 + selected]);
    pane_draw_text(*main_pane, x + pm_width + gap, top, large_font, am, ps->pale_colors[PC_TRACE_1 + selected]);
    return top;
  }
  const uint32_t colour = ps->colors[PC_LABEL_TEXT];
  TITLE_PIECES pieces;
  if (!deviation_title_pieces(view, &pieces)) {
    char title[2 * TITLE_SIZE];
    graph_title_text(ps, view, title, sizeof title);
    pane_draw_text(*main_pane, centre - text_width(large_font, title) / 2, top, large_font, title, colour);
    return top;
  }
  // Set in pieces: each advance is the piece's width less a third of the font size (the
  // subscript's less a quarter), the subscript half an em lower.
  struct PIECE {
    const char* text;
    bool subscript;
  };
  const PIECE list[] = {{pieces.lead, false}, {pieces.subscript, true}, {pieces.tail, false}, {suffix, false}};
  int advances[4] = {};
  int total = 0;
  for (int i = 0; i < 4; ++i) {
    if (list[i].text == nullptr || list[i].text[0] == '\0') {
      continue;
    }
    advances[i] = text_width(large_font, list[i].text) - large_font_px / (list[i].subscript ? 4 : 3);
    total += advances[i];
  }
  int x = centre - total / 2;
  for (int i = 0; i < 4; ++i) {
    if (list[i].text == nullptr || list[i].text[0] == '\0') {
      continue;
    }
    const int y = top + (list[i].subscript ? main_font_em_px / 2 : 0);
    pane_draw_text(*main_pane, x, y, large_font, list[i].text, colour);
    x += advances[i];
  }
  return top;
}

// Step 3: the averaging window of the phase and frequency views.
void draw_averaging_line(const PLOT_STATE* ps, int title_top)
{
  char text[LINE_SIZE];
  uint32_t colour = ps->colors[PC_ALERT_TEXT];
  if (INI_avg_secs <= 1e-10) {
    snprintf(text, LINE_SIZE, "Averaging window: Per-pixel");
    colour = ps->colors[PC_STATUS_TEXT];
  } else if (std::fabs(INI_avg_secs - 1.0) <= 0.001) {
    snprintf(text, LINE_SIZE, "Averaging window: 1 second");
  } else {
    snprintf(text, LINE_SIZE, "Averaging window: %g seconds", INI_avg_secs);
  }
  const KWL_PANE& chart = *chart_pane;
  const int x = (chart.x0 + chart.x1) / 2 - text_width(main_font, text) / 2;
  pane_draw_text(*main_pane, x, title_top + 2 + large_font_em_px, main_font, text, colour);
}

// Step 5: per-pixel envelopes of the phase and frequency views, each plot judged against the
// masks on the same columns.
void draw_envelopes(PLOT_STATE* ps, int view)
{
  const MASK_MARGIN_FORM form = view == 'f' ? MARGIN_FREQUENCY : MARGIN_PHASE;
  for_each_drawn_plot(ps, [&](int position, SOURCE* source, PLOT_TRACES& t) {
    const LIN_TRACE& lin = t.LIN;
    if (lin.col_min == nullptr || lin.col_max == nullptr) {
      return;
    }
    const int columns = std::min(lin.n_columns, graph_width);
    const gfx::Argb pale = ps->pale2_colors[PC_TRACE_1 + position];
    for (int c = 0; c < columns; ++c) {
      if (lin.col_min[c] == DBL_MAX) {
        continue;
      }
      const int y_lo = static_cast<int>(lin_y_to_pixel(lin.col_min[c]));
      const int y_hi = static_cast<int>(lin_y_to_pixel(lin.col_max[c]));
      pane_draw_line(*graph_pane, c, y_lo, c, y_hi, pale);
      if (INI_tick_marks) {
        draw_x_mark(ps, c, y_lo, t.color);
        draw_x_mark(ps, c, y_hi, t.color);
      }
    }
    for (int k = 0; k < MASK_SLOTS; ++k) {
      const LIMIT_LINE* line = mask_line_for_view(ps, k, true);
      const double m = line != nullptr ? linear_columns_margin(*line, lin.col_min, lin.col_max, columns) : DBL_MAX;
      write_mask_result(t, source, k, m, form);
    }
  });
}

// Step 9, the verdicts of the deviation and noise views (the traces themselves are drawn by the
// trace drawers).
void judge_plots(PLOT_STATE* ps, int view)
{
  for_each_drawn_plot(ps, [&](int, SOURCE* source, PLOT_TRACES& t) {
    if (measurement_family(view) == FAMILY_DEVIATION) {
      if (t.n_dev_traces < 1 || t.dev[0].n_windows < 1) {
        return;
      }
      const XDEV_TRACE_SET& set = t.dev[0];
      const int c = std::clamp(set.current, 0, set.n_windows - 1);
      judge_deviation_plot(ps, t, source, set.tau[c], set.deviation[c], set.count[c],
                           t.is_cross && ps->cross_adev_shown);
    } else if (view == 'P' && t.XPN.present) {
      judge_noise_plot(ps, t, source, t.XPN.grid);
    } else if (view == 'A' && t.XAM.present) {
      judge_noise_plot(ps, t, source, t.XAM.grid);
    }
  });
}

// Step 11: the noise tables of the selected plot, stacked from overlay_top.
void draw_noise_tables(PLOT_STATE* ps, int view)
{
  int slot = 0;
  SOURCE* source = selected_drawn_source(&slot);
  if (source == nullptr) {
    return;
  }
  PLOT_TRACES& t = ps->traces[slot];
  const uint32_t colour = ps->colors[PC_TRACE_1 + std::clamp(INI_selected_source, 0, MAX_SOURCES - 1)];
  DISPLAY_TRACE* pm_list = &source->display_traces[TRACE_PM_NOISE];
  DISPLAY_TRACE* am_list = &source->display_traces[TRACE_AM_NOISE];
  int y = ps->overlay_top;
  const bool am_overlay = (t.noise_flags & NOISE_AM) != 0 && INI_show_AM_overlay;
  if (view == 'P') {
    if (am_overlay) {
      y = draw_marker_table(ps, "PM Marker (Hz)", t.XPN, colour, y, pm_list);
      y = draw_marker_table(ps, "AM Marker (Hz)", t.XAM, colour, y, am_list);
    } else {
      y = draw_marker_table(ps, "Noise Marker (Hz)", t.XPN, colour, y, pm_list);
    }
    y = draw_spur_table(ps, "PM Spur Offset (Hz)", t.XPN, colour, y);
    if (am_overlay) {
      y = draw_spur_table(ps, "AM Spur Offset (Hz)", t.XAM, colour, y);
    }
  } else {
    y = draw_marker_table(ps, "Noise Offset (Hz)", t.XAM, colour, y, am_list);
    y = draw_spur_table(ps, "AM Spur Offset (Hz)", t.XAM, colour, y);
  }
  ps->overlay_top = y;
  draw_segment_boxes(ps, t);
}

// The explanation of a plot that has nothing to draw in the view; null when it gets none.
const char* explanation_text(const PLOT_STATE* ps, SOURCE& source, int slot, bool drawn, int view, char* text, int size)
{
  if (!drawn) {
    return INI_view_mode == 0 ? "This plot has visibility turned off -- use 'v' to render" : nullptr;
  }
  const int state = source.owner->state.load();
  const int command = source.owner->command.load();
  const bool starting = (state >= STATE_STARTING && state <= STATE_AWAITING_TRIGGER) ||
                        (state == STATE_WORKING && command != CMD_ACQUIRE);
  const bool acquiring = command == CMD_ACQUIRE;
  if (!starting && source.has_phase_record()) {
    if (measurement_family(view) == FAMILY_DEVIATION) {
      if (source.trace_history != 1) {
        snprintf(text, size, "Insufficient data to render the selected deviation trace with Trace History = %d",
                 source.trace_history);
        return text;
      }
      return acquiring ? "Collecting phase data . . ." : "Insufficient data to render the selected deviation trace";
    }
    if (is_phase_view(view)) {
      return acquiring ? "Collecting phase data . . ." : "Insufficient phase data";
    }
  }
  const int flags = ps->traces[slot].noise_flags;
  const int code = (source.has_phase_record() ? 1 : 0) | ((flags & NOISE_SPECTRUM) ? 2 : 0) |
                   ((flags & (NOISE_PM | NOISE_IMAG_PM)) ? 4 : 0) | ((flags & (NOISE_AM | NOISE_IMAG_AM)) ? 8 : 0);
  switch (code) {
  case 0:
  case 15:
    // Shown only for a plot of an acquisition run.
    if (source.owner->acq == nullptr) {
      return nullptr;
    }
    return code == 0 ? "This plot does not contain any recognizable data"
                     : "This plot may contain questionable data -- please contact technical support for assistance";
  case 1: return "This plot contains xDEV/phase/frequency data only -- no phase noise or AM noise records";
  case 2: return "This plot contains only frequency spectrum data -- no phase record or noise data";
  case 3: return "This plot contains xDEV/phase/frequency and spectrum data only -- no noise records";
  case 4: return "This plot contains only PN data -- no AM noise or xDEV/phase/frequency records";
  case 5:
  case 7: return "This plot contains xDEV/phase/frequency and PN data only -- no AM noise";
  case 6: return "This plot contains only PN data -- no AM noise or phase/frequency/xDEV records";
  case 8:
  case 10: return "This plot contains only AM noise data -- no PN or xDEV/phase/frequency records";
  case 9:
  case 11: return "This plot contains xDEV/phase/frequency and AM noise data only -- no PN records";
  case 12:
  case 14: return "This plot contains only phase noise and AM noise data -- no xDEV/phase/frequency records";
  case 13:
    return view == 'P' || view == 'A'
               ? "Waiting for noise data . . ."
               : "This plot contains no frequency spectrum data -- select another measurement type to view";
  default: return nullptr;
  }
}

// Step 12: one line per plot when the graph has nothing to draw.
void draw_explanations(PLOT_STATE* ps, int view)
{
  char text[LINE_SIZE];
  for (int position = 0; position < MAX_SOURCES; ++position) {
    int slot = 0;
    SOURCE* source = source_at_display_position(position, &slot);
    if (source == nullptr) {
      break;
    }
    const bool drawn = visible_source_at_display_position(position, nullptr) != nullptr;
    if (!drawn && INI_view_mode != 0) {
      continue;
    }
    SOURCE_LOCK hold(*source);
    const char* line = explanation_text(ps, *source, slot, drawn, view, text, LINE_SIZE);
    if (line == nullptr) {
      continue;
    }
    pane_draw_text(*overlay_pane, 16, ps->overlay_top, main_font, line, ps->colors[PC_TRACE_1 + position]);
    ps->overlay_top += main_font_em_px + 2;
  }
}

bool selection_in_view(const PLOT_STATE* ps, int view)
{
  return ps->select_view != '0' && measurement_family(ps->select_view) == measurement_family(view);
}

// A selection or a dragged rectangle, drawn solid and then dashed (6 on, 6 off) with dashes that
// crawl by one pixel every 64 ms: a line in the noise views, otherwise the four edges.
void draw_selection_shape(const PLOT_STATE* ps, bool line_only, int x0, int y0, int x1, int y1)
{
  const gfx::Pen solid{ps->colors[PC_SELECTION_2], 1.0f};
  gfx::Pen dashed{ps->colors[PC_SELECTION_1], 1.0f};
  dashed.dashes = {6.0f, 6.0f, 0.0f, 0.0f};
  dashed.dash_offset = static_cast<float>((time_get_time() >> 6) % 12);
  if (line_only) {
    pane_draw_line_pen(*graph_pane, x0, y0, x1, y1, solid);
    pane_draw_line_pen(*graph_pane, x0, y0, x1, y1, dashed);
    return;
  }
  const int edges[4][4] = {{x0, y0, x1, y0}, {x1, y0, x1, y1}, {x1, y1, x0, y1}, {x0, y1, x0, y0}};
  for (const gfx::Pen& pen : {solid, dashed}) {
    for (const auto& e : edges) {
      pane_draw_line_pen(*graph_pane, e[0], e[1], e[2], e[3], pen);
    }
  }
}

// Step 4: the measurement floors of views P and A as points in the plot's pale colour.
void draw_floors(PLOT_STATE* ps, int view, ARENA& arena)
{
  for_each_drawn_plot(ps, [&](int position, SOURCE* source, PLOT_TRACES& t) {
    if ((t.style & STYLE_NO_FLOOR) != 0) {
      return;
    }
    NOISE_GROUP& group = view == 'P' ? t.XPN : t.XAM;
    DISPLAY_TRACE& visible = source->display_traces[view == 'P' ? TRACE_PM_FLOOR : TRACE_AM_FLOOR];
    draw_noise_points(ps, log_x_to_pixel, lin_y_to_pixel, group, &t, source, ps->pale_colors[PC_TRACE_1 + position],
                      arena, visible);
  });
}

// Step 6: the grid of the view through its transforms.
void draw_grid(PLOT_STATE* ps, int view)
{
  switch (grid_kind(view)) {
  case GRID_FREQUENCY: draw_view_grid(ps, view, log_x_to_pixel, lin_y_to_pixel); break;
  case GRID_LOG_LOG: draw_view_grid(ps, view, log_x_to_pixel, log_y_to_pixel); break;
  case GRID_SPECTRUM:
  case GRID_FREQUENCY_DIFF:
  case GRID_PHASE: draw_view_grid(ps, view, lin_x_to_pixel, lin_y_to_pixel); break;
  case GRID_NONE: break;
  }
}

// The least-squares line of the selected range, dashed, in the trace colour brightened.
void draw_trend_line(PLOT_STATE* ps, const PLOT_TRACES& t, ARENA& arena)
{
  const LIN_TRACE& lin = t.LIN;
  const double x[2] = {lin.fit_x0, lin.fit_x1};
  const double y[2] = {lin.fit_y0, lin.fit_y1};
  draw_trace_polyline(ps, trace_pen_width(t.style), STYLE_DASHED, pale_color(t.color, TREND_BRIGHTNESS),
                      lin_x_to_pixel, lin_y_to_pixel, x, y, 2, nullptr, arena);
}

// A plot's deviation traces, cut at the shortest tau its noise bandwidth allows. A plot that
// feeds the N-cornered hat shows its own trace, hatched, only with INI_show_comp_sources.
void draw_deviation_plot(PLOT_STATE* ps, int position, PLOT_TRACES& t, ARENA& arena)
{
  unsigned style = t.style;
  if (ps->hat_active && is_hat_pair(ps, &t)) {
    if (!INI_show_comp_sources) {
      return;
    }
    style |= STYLE_HATCHED;
  }
  const BANDWIDTH_CLIP clip(t.enbw);
  draw_trace_set(ps, position, &t, t.dev[0], style, t.column_value, arena);
  if (t.cross_trace && ps->cross_adev_shown && INI_show_comp_sources) {
    for (int k = 1; k < t.n_dev_traces; ++k) {
      draw_trace_set(ps, position, &t, t.dev[k], t.style, nullptr, arena);
    }
  }
}

// Step 9: the traces of every drawn plot by view.
void draw_traces(PLOT_STATE* ps, int view, ARENA& arena)
{
  const int family = measurement_family(view);
  if (integration_limits_labelled(ps, view)) {
    draw_integration_limit_labels(ps, log_x_to_pixel);
  }
  for_each_drawn_plot(ps, [&](int position, SOURCE* source, PLOT_TRACES& t) {
    if (family == FAMILY_DEVIATION) {
      if (t.n_dev_traces >= 1) {
        draw_deviation_plot(ps, position, t, arena);
      }
    } else if (family == FAMILY_PHASE_FREQUENCY) {
      if (t.LIN.x != nullptr && t.LIN.y != nullptr) {
        draw_plot_traces(ps, t.style, t.color, lin_x_to_pixel, lin_y_to_pixel, t.LIN.x, t.LIN.y, t.LIN.n,
                         t.column_value, arena);
      }
      if (t.LIN.fit && INI_linear_trend != 0 && INI_linear_resid == 0) {
        draw_trend_line(ps, t, arena);
      }
    } else if (view == 'P' || view == 'A') {
      NOISE_GROUP& group = view == 'P' ? t.XPN : t.XAM;
      if (!group.present) {
        return;
      }
      draw_raw_channel_traces(ps, t, group, ps->pale2_colors[PC_TRACE_1 + position], log_x_to_pixel,
                              lin_y_to_pixel, arena);
      draw_spur_marks(ps, log_x_to_pixel, lin_y_to_pixel, &t, group, t.color, frame_ctrl_tab_held);
      draw_noise_trace(ps, &t, source, t.style, lin_y_to_pixel, group.grid, group.grid_color, t.column_value, arena);
      if (t.am_overlay && t.XAM.present) {
        draw_noise_trace(ps, &t, source, t.style, lin_y_to_pixel, t.XAM.grid, t.XAM.grid_color, nullptr, arena);
      }
    }
  });
  if (family == FAMILY_DEVIATION && ps->hat_active) {
    draw_hat_traces(ps, arena);
  }
}

}  // namespace

void draw_stored_selection(PLOT_STATE* ps)
{
  const int view = INI_measurement;
  if (!selection_in_view(ps, view)) {
    return;
  }
  if (is_noise_view(view)) {
    const int last = std::max(graph_width - 1, 0);
    const int x0 = std::clamp(static_cast<int>(log_x_to_pixel(ps->noise_sel_x0)), 0, last);
    const int x1 = std::clamp(static_cast<int>(log_x_to_pixel(ps->noise_sel_x1)), 0, last);
    const int y0 = static_cast<int>(lin_y_to_pixel(ps->noise_sel_y_press));
    const int y1 = static_cast<int>(lin_y_to_pixel(ps->noise_sel_y_release));
    draw_selection_shape(ps, true, x0, y0, x1, y1);
    return;
  }
  const PIXEL_RECT& r = ps->selection_px;
  draw_selection_shape(ps, false, r.x0, r.y0, r.x1, r.y1);
}

void draw_drag_rectangle(PLOT_STATE* ps)
{
  const int view = INI_measurement;
  PIXEL_RECT& r = ps->drag_rect;
  const int last_x = std::max(graph_pane->x1 - graph_pane->x0, 0);
  const int last_y = std::max(graph_pane->y1 - graph_pane->y0, 0);
  r.x0 = std::clamp(r.x0, 0, last_x);
  r.x1 = std::clamp(r.x1, 0, last_x);
  r.y0 = std::clamp(r.y0, 0, last_y);
  r.y1 = std::clamp(r.y1, 0, last_y);
  draw_selection_shape(ps, is_noise_view(view) && (ps->zoom_box || selection_in_view(ps, view)), r.x0, r.y0, r.x1, r.y1);
}

void graph_title_text(const PLOT_STATE* ps, int view, char* text, int size)
{
  const char* base = title_base(view);
  if (base[0] == '\0') {
    text[0] = '\0';
    return;
  }
  char suffix[TITLE_SIZE];
  title_suffix(ps, view, suffix, TITLE_SIZE);
  snprintf(text, size, "%s%s", base, suffix);
}

void draw_graph(PLOT_STATE* ps, ARENA& arena)
{
  const int view = INI_measurement;
  draw_chart_background(ps, view);
  const int title_top = draw_axis_title(ps, view);
  if (is_phase_view(view)) {
    draw_averaging_line(ps, title_top);
  }
  if (ps->graph_valid && is_noise_view(view) && INI_show_floor) {
    draw_floors(ps, view, arena);
  }
  if (ps->graph_valid && is_phase_view(view) && INI_avg_secs < 1e-10) {
    draw_envelopes(ps, view);
  }
  if (ps->graph_valid) {
    draw_grid(ps, view);
    if (ps->aux_trace_count > 0) {
      draw_aux_traces(ps, arena);
    } else if (ps->int_noise_trace_count > 0) {
      draw_integrated_noise_table(ps, arena);
    }
    draw_mask_lines(ps);
    draw_traces(ps, view, arena);
    if (measurement_family(view) == FAMILY_DEVIATION || is_noise_view(view)) {
      judge_plots(ps, view);
    }
  }
  draw_side_tables(ps);
  if (INI_table && ps->graph_valid && is_noise_view(view)) {
    draw_noise_tables(ps, view);
  }
  if (!ps->graph_valid) {
    draw_explanations(ps, view);
  }
}
