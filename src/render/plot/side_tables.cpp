#include "render/plot/side_tables.h"

#include "core/c_locale.h"
#include "model/view_letters.h"
#include "platform/dsp/number_text.h"
#include "render/pane_drawing.h"
#include "render/plot/plot_slots.h"
#include "render/plot/plot_state.h"
#include "render/layout/main_layout.h"
#include "settings/settings.h"
#include "render/views/label_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr int CELL_TEXT_SIZE = 64;
constexpr double SECONDS_PER_HOUR = 3600;
constexpr double SECONDS_PER_DAY = 86400;
// Averaged frequencies from here up no longer fit the frequency column.
constexpr double HIGHEST_TABLE_FREQ = 1e12;

uint32_t table_ground(const PLOT_STATE* ps, int normal)
{
  return INI_high_contrast ? ps->colors[PC_WHITE_TEXT] : ps->colors[normal];
}

void draw_side_table_outline(const PLOT_STATE* ps, const SIDE_TABLE& t)
{
  const uint32_t dark = ps->colors[PC_CHART_DARK_LINE];
  pane_draw_rect(*overlay_pane, ps->side_table_x, t.y, ps->right_table_x, t.end, dark);
  pane_draw_rect(*overlay_pane, ps->side_table_x + 1, t.y, ps->right_table_x - 1, t.end, dark);
}

void signed_exponent_text(double value, char* text)
{
  c_snprintf(text, CELL_TEXT_SIZE, "%+.2E", value);
}

// "%0.9f" of a frequency with a blank between groups of three digits on both sides of the point:
// "10 000 000.000 012 345".
void grouped_frequency_text(double hz, char* text, int size)
{
  char fixed[CELL_TEXT_SIZE];
  c_snprintf(fixed, sizeof fixed, "%0.9f", hz);
  const char* point = std::strchr(fixed, '.');
  const int integer_digits = static_cast<int>(point - fixed);
  int n = 0;
  for (const char* c = fixed; *c != '\0' && n < size - 2; ++c) {
    const int k = static_cast<int>(c - fixed);
    const bool new_integer_group = k > 0 && k < integer_digits && (integer_digits - k) % 3 == 0;
    const bool new_fraction_group = k > integer_digits + 1 && (k - integer_digits - 1) % 3 == 0;
    if (new_integer_group || new_fraction_group) {
      text[n++] = ' ';
    }
    text[n++] = *c;
  }
  text[n] = '\0';
}

// The time of index i of a linear trace, which is evenly spaced.
double lin_time_at(const LIN_TRACE& L, int i)
{
  if (L.x != nullptr) {
    return L.x[i];
  }
  return L.n > 1 ? L.x_first + (L.x_last - L.x_first) * i / (L.n - 1) : L.x_first;
}

// The drawn plots whose selected range was fitted, in display order, with their positions.
struct FITTED_PLOTS {
  const PLOT_TRACES* traces[MAX_SOURCES];
  int position[MAX_SOURCES];
  int n;
};

FITTED_PLOTS fitted_plots(const PLOT_STATE* ps)
{
  FITTED_PLOTS f{};
  for (int position = 0; position < MAX_SOURCES; ++position) {
    int slot = 0;
    if (visible_source_at_display_position(position, &slot) == nullptr) {
      continue;
    }
    const PLOT_TRACES& t = ps->traces[slot];
    if (t.LIN.fit && t.tau0 > 0) {
      f.traces[f.n] = &t;
      f.position[f.n++] = position;
    }
  }
  return f;
}

const PLOT_TRACES* selected_drawn_traces(const PLOT_STATE* ps, int* position)
{
  int slot = 0;
  *position = std::clamp(INI_selected_source, 0, MAX_SOURCES - 1);
  if (visible_source_at_display_position(*position, &slot) == nullptr) {
    return nullptr;
  }
  return &ps->traces[slot];
}

// Draws the rows of a table whose cells row(r, cells) fills; returns the y below it.
template <class ROW>
int draw_rows(const PLOT_STATE* ps, int y, int n, const SIDE_CELL* header, int n_header, ROW row)
{
  if (n < 1) {
    return y;
  }
  const SIDE_TABLE t = fit_side_table(y, n);
  if (t.rows <= 0) {
    return y;
  }
  draw_side_table_frame(ps, t, header, n_header);
  for (int r = 0; r < t.rows; ++r) {
    row(r, t);
  }
  return side_table_bottom(t);
}

// Row r of a column of n taus: the label form of the tau, or its precise form where the label
// forms of the row and a neighbouring row read the same, so that no two rows look alike.
void tau_column_text(const double* tau, int n, int r, char* text, int size)
{
  char own[LABEL_TEXT_SIZE];
  char neighbour[LABEL_TEXT_SIZE];
  tau_text(tau[r], false, own, sizeof own, false);
  bool alike = false;
  for (const int k : {r - 1, r + 1}) {
    if (k >= 0 && k < n) {
      alike = alike || std::strcmp(tau_text(tau[k], false, neighbour, sizeof neighbour, false), own) == 0;
    }
  }
  tau_text(tau[r], false, text, size, alike);
}

// The selected plot's current deviation trace, one row per tau; returns the y below the table.
int draw_sigma_table(PLOT_STATE* ps, int y)
{
  int position = 0;
  const PLOT_TRACES* t = selected_drawn_traces(ps, &position);
  if (t == nullptr || t->n_dev_traces < 1 || t->dev[0].n_windows < 1) {
    return y;
  }
  const XDEV_TRACE_SET& set = t->dev[0];
  const int c = std::clamp(set.current, 0, set.n_windows - 1);
  const double* tau = set.tau[c];
  const double* sigma = set.deviation[c];
  const int n = tau != nullptr && sigma != nullptr ? set.count[c] : 0;
  const uint32_t colour = ps->colors[PC_TRACE_1 + position];
  const SIDE_CELL header[] = {{12, "Sigma(Tau)"}};
  return draw_rows(ps, y, n, header, 1, [&](int r, const SIDE_TABLE& table) {
    char tau_cell[LABEL_TEXT_SIZE];
    char sigma_cell[CELL_TEXT_SIZE];
    tau_column_text(tau, n, r, tau_cell, sizeof tau_cell);
    c_snprintf(sigma_cell, sizeof sigma_cell, "%.2E", sigma[r]);
    const SIDE_CELL cells[] = {{2, tau_cell}, {12, sigma_cell}};
    draw_side_table_row(ps, table, r, cells, 2, colour);
  });
}

// Origin and slope (p, w) of every fitted plot's selected range; returns the y below the table.
int draw_slope_table(PLOT_STATE* ps, int y)
{
  const FITTED_PLOTS plots = fitted_plots(ps);
  const SIDE_CELL header[] = {{3, "Origin"}, {13, "Slope (sec/sec)"}};
  return draw_rows(ps, y, plots.n, header, 2, [&](int r, const SIDE_TABLE& table) {
    const LIN_TRACE& L = plots.traces[r]->LIN;
    char origin[CELL_TEXT_SIZE];
    char slope[CELL_TEXT_SIZE];
    signed_exponent_text(L.fit_y0, origin);
    signed_exponent_text(L.slope / plots.traces[r]->tau0, slope);
    const SIDE_CELL cells[] = {{3, origin}, {13, slope}};
    draw_side_table_row(ps, table, r, cells, 2, ps->colors[PC_TRACE_1 + plots.position[r]]);
  });
}

// Origin and drift per second and per minute, hour or day (by the longest selected range) of
// every fitted plot's frequency trace; returns the y below the table.
int draw_drift_table(PLOT_STATE* ps, int y)
{
  const FITTED_PLOTS plots = fitted_plots(ps);
  double longest = 0;
  for (int k = 0; k < plots.n; ++k) {
    const PLOT_TRACES& t = *plots.traces[k];
    longest = std::max(longest, (t.LIN.sx1 - t.LIN.sx0) * t.tau0);
  }
  const char* unit = "min)";
  double per_unit = 60;
  if (longest >= SECONDS_PER_DAY) {
    unit = "day)";
    per_unit = SECONDS_PER_DAY;
  } else if (longest >= SECONDS_PER_HOUR) {
    unit = "hr)";
    per_unit = SECONDS_PER_HOUR;
  }
  const bool hz = INI_freq_Y_Hz != 0;
  char second_drift[CELL_TEXT_SIZE];
  std::snprintf(second_drift, sizeof second_drift, "%s%s", hz ? "Drift (Hz/" : "Drift (per ", unit);
  const SIDE_CELL header[] = {{3, "Origin"}, {18, hz ? "Drift (Hz/sec)" : "Drift (per sec)"}, {34, second_drift}};
  return draw_rows(ps, y, plots.n, header, 3, [&](int r, const SIDE_TABLE& table) {
    const LIN_TRACE& L = plots.traces[r]->LIN;
    const double per_second = L.slope / plots.traces[r]->tau0;
    char origin[CELL_TEXT_SIZE];
    char drift[CELL_TEXT_SIZE];
    char drift_unit[CELL_TEXT_SIZE];
    signed_exponent_text(L.fit_y0, origin);
    signed_exponent_text(per_second, drift);
    signed_exponent_text(per_second * per_unit, drift_unit);
    const SIDE_CELL cells[] = {{3, origin}, {18, drift}, {34, drift_unit}};
    draw_side_table_row(ps, table, r, cells, 3, ps->colors[PC_TRACE_1 + plots.position[r]]);
  });
}

// The selected plot's average frequency over the last averaging time of each entry, ending at the
// selected range's end, with its fractional deviation from the nominal frequency; returns the y
// below the table.
int draw_freq_average_table(PLOT_STATE* ps, int y)
{
  int position = 0;
  const PLOT_TRACES* t = selected_drawn_traces(ps, &position);
  if (t == nullptr || t->n_freq_avg < 1) {
    return y;
  }
  char end_time[LABEL_TEXT_SIZE];
  elapsed_time_text(lin_time_at(t->LIN, t->LIN.sx1), end_time, sizeof end_time);
  char title[CELL_TEXT_SIZE * 2];
  std::snprintf(title, sizeof title, "    Avg Time (s)                      Freq (Hz) at %s", end_time);
  const SIDE_CELL header[] = {{0, title}};
  const uint32_t colour = ps->colors[PC_TRACE_1 + position];
  return draw_rows(ps, y, std::min(t->n_freq_avg, MAX_FREQ_AVERAGES), header, 1, [&](int r, const SIDE_TABLE& table) {
    const FREQ_AVERAGE& e = t->freq_avg[r];
    char tau[CELL_TEXT_SIZE];
    char freq[CELL_TEXT_SIZE];
    char deviation[CELL_TEXT_SIZE] = "";
    c_snprintf(tau, sizeof tau, INI_tau_label_exp ? "%.0E" : "%G", e.tau);
    if (e.freq < 0) {
      std::snprintf(freq, sizeof freq, "*** UNDERRANGE ***");
    } else if (!(e.freq < HIGHEST_TABLE_FREQ)) {
      std::snprintf(freq, sizeof freq, "*** OVERRANGE ***");
    } else {
      grouped_frequency_text(e.freq, freq, sizeof freq);
    }
    if (t->ref_freq > 0 && std::isfinite(e.freq)) {
      signed_exponent_text((e.freq - t->ref_freq) / t->ref_freq, deviation);
    }
    const SIDE_CELL cells[] = {{3, tau}, {18, freq}, {34, deviation}};
    draw_side_table_row(ps, table, r, cells, 3, colour);
  });
}

}  // namespace

SIDE_TABLE fit_side_table(int y, int n)
{
  SIDE_TABLE t{};
  t.y = y;
  t.pitch = main_font_em_px + 2;
  const int limit = (overlay_pane->y1 - overlay_pane->y0 + 1) - 3 * t.pitch;
  t.rows = n;
  while (t.rows >= 0 && y + t.pitch * (t.rows + 3) > limit) {
    --t.rows;
  }
  t.cut = t.rows < n;
  t.end = y + t.pitch * (std::max(t.rows, 0) + 3);
  return t;
}

int side_table_bottom(const SIDE_TABLE& t) { return t.end + 3 * t.pitch / 2; }

void draw_side_table_frame(const PLOT_STATE* ps, const SIDE_TABLE& t, const SIDE_CELL* header, int n_header)
{
  const int xs = ps->side_table_x;
  pane_fill_rect(*overlay_pane, xs, t.y, ps->right_table_x, t.end, table_ground(ps, PC_CHART_DARK_LINE));
  for (int i = 0; i < n_header; ++i) {
    pane_draw_text(*overlay_pane, xs + header[i].column * main_font_px, t.y + t.pitch, main_font, header[i].text,
                   ps->colors[PC_BLACK_TEXT]);
  }
}

void draw_side_table_row(const PLOT_STATE* ps, const SIDE_TABLE& t, int r, const SIDE_CELL* cells, int n_cells,
                         uint32_t colour)
{
  const int xs = ps->side_table_x;
  const int u = main_font_px;
  const int row_y = t.y + 3 * t.pitch + r * t.pitch;
  if (r % 2 == 0) {
    pane_fill_rect(*overlay_pane, xs, row_y - 2, ps->right_table_x, row_y + main_font_em_px,
                   table_ground(ps, PC_CHART_LIGHT_LINE));
  }
  if (t.cut && r == t.rows - 1) {
    pane_draw_text(*overlay_pane, xs + 3 * u, row_y, main_font, " . . . ", colour);
  } else {
    for (int i = 0; i < n_cells; ++i) {
      pane_draw_text(*overlay_pane, xs + cells[i].column * u, row_y, main_font, cells[i].text, colour);
    }
  }
  draw_side_table_outline(ps, t);
}

void draw_side_tables(PLOT_STATE* ps)
{
  const int view = INI_measurement;
  if (!INI_table || !ps->graph_valid) {
    return;
  }
  const int y = ps->overlay_top;
  if (measurement_family(view) == FAMILY_DEVIATION) {
    ps->overlay_top = draw_sigma_table(ps, y);
  } else if (view == 'p' || view == 'w') {
    ps->overlay_top = draw_slope_table(ps, y);
  } else if (view == 'f') {
    ps->overlay_top = draw_freq_average_table(ps, draw_drift_table(ps, y));
  }
}
