#include "render/plot/mask_lines.h"

#include "model/source.h"
#include "model/view_letters.h"
#include "render/plot/plot_state.h"
#include "render/layout/main_layout.h"
#include "settings/settings.h"
#include "render/views/axis_transforms.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

MASK_SLOT_NAMES selected_mask_names = {INI_selected_mask, INI_selected_mask_1, INI_selected_mask_2,
                                       INI_selected_mask_3, INI_selected_mask_4};

const LIMIT_LINE* mask_line_for_view(const PLOT_STATE* ps, int slot, bool xdev)
{
  const int view = INI_measurement;
  if (measurement_family(view) == FAMILY_PHASE_FREQUENCY) {
    // Masks do not apply to zoomed or averaged phase and frequency traces.
    if (measurement_family(ps->zoom_view) == FAMILY_PHASE_FREQUENCY || INI_avg_secs > 1e-10) {
      return nullptr;
    }
  }
  const MASK* mask = find_selected_mask(mask_table, selected_mask_names, slot);
  return mask != nullptr ? find_limit_line(*mask, view, xdev) : nullptr;
}

bool mask_slot_shown(const PLOT_STATE* ps, int slot)
{
  slot = std::clamp(slot, 0, MASK_SLOTS - 1);
  return selected_mask_names[slot][0] != '\0' && mask_line_for_view(ps, slot, true) != nullptr;
}

int masks_shown_count(const PLOT_STATE* ps)
{
  int n = 0;
  for (int slot = 0; slot < MASK_SLOTS; ++slot) {
    n += mask_slot_shown(ps, slot) ? 1 : 0;
  }
  return n;
}

namespace {

struct MASK_PENS {
  gfx::Pen wide;    // A: the slot colour under the hatch
  gfx::Pen hatch;   // B: the 50 percent hatch of the masks background over it
  gfx::Pen solid;   // C: isolated-point triangles
};

void draw_mask_segment(int xa, int ya, int xb, int yb, const MASK_PENS& pens)
{
  pane_draw_line_pen(*graph_pane, xa, ya, xb, yb, pens.wide);
  pane_draw_line_pen(*graph_pane, xa, ya, xb, yb, pens.hatch);
}

void draw_mask_line(const LIMIT_LINE& line, const MASK_PENS& pens, bool mirrored)
{
  const int view = INI_measurement;
  const AXIS_TRANSFORM tx = measurement_x_axis(view) == AXIS_LOG ? log_x_to_pixel : lin_x_to_pixel;
  const AXIS_TRANSFORM ty = measurement_y_axis(view) == AXIS_LOG ? log_y_to_pixel : lin_y_to_pixel;
  const int n = std::clamp(line.n, 0, MAX_LIMIT_POINTS);
  auto px = [&](int i) { return static_cast<int>(tx(line.x[i])); };
  auto py = [&](double y) { return static_cast<int>(ty(y)); };
  if (mirrored) {
    // The line is the upper edge of an envelope symmetric about zero.
    for (int i = 0; i + 1 < n; ++i) {
      draw_mask_segment(px(i), py(line.y[i]), px(i + 1), py(line.y[i + 1]), pens);
      draw_mask_segment(px(i), py(-line.y[i]), px(i + 1), py(-line.y[i + 1]), pens);
    }
    return;
  }
  const int graph_height = graph_pane->y1 - graph_pane->y0 + 1;
  const int r = std::max(10, std::max(graph_width, graph_height) / 70);
  for (int i = 0; i < n; ++i) {
    const int x = px(i);
    const int y = py(line.y[i]);
    if (line.isolated[i]) {
      // A solid triangle pointing down at the point.
      for (int k = 0; k < r; ++k) {
        pane_draw_line_pen(*graph_pane, x - k, y - k, x + k, y - k, pens.solid);
      }
    } else if (i + 1 < n) {
      draw_mask_segment(x, y, px(i + 1), py(line.y[i + 1]), pens);
    }
  }
}

}  // namespace

void draw_mask_lines(const PLOT_STATE* ps)
{
  const bool mirrored = measurement_family(INI_measurement) == FAMILY_PHASE_FREQUENCY;
  for (int slot = 0; slot < MASK_SLOTS; ++slot) {
    const LIMIT_LINE* line = mask_line_for_view(ps, slot, true);
    if (line == nullptr) {
      continue;
    }
    const gfx::Argb colour = ps->colors[PC_MASK_1_FGND + slot];
    gfx::Pen hatch{ps->colors[PC_MASKS_BKGND], 3.0f, true};
    hatch.half_tone = true;
    const MASK_PENS pens = {{colour, 7.0f, false}, hatch, {colour, 3.0f, false}};
    draw_mask_line(*line, pens, mirrored);
  }
}

void write_mask_result(PLOT_TRACES& traces, SOURCE* source, int slot, double margin, MASK_MARGIN_FORM form)
{
  char* margin_text = traces.mask_margin_text[slot];
  char* verdict_text = traces.mask_result_text[slot];
  const char letter = static_cast<char>('u' + slot);
  if (margin == DBL_MAX) {
    snprintf(margin_text, MASK_TEXT_SIZE, "%cNA", letter);
    snprintf(verdict_text, MASK_TEXT_SIZE, "%cNA", letter);
    return;
  }
  switch (form) {
  case MARGIN_FREQUENCY:
    snprintf(margin_text, MASK_TEXT_SIZE, "%c%+0.2E", letter, margin);
    break;
  case MARGIN_PHASE:
    snprintf(margin_text, MASK_TEXT_SIZE, "%c%+0.2Es", letter, margin);
    break;
  case MARGIN_DEVIATION:
    snprintf(margin_text, MASK_TEXT_SIZE, "%c%+.2E", letter, margin);
    break;
  case MARGIN_NOISE:
    snprintf(margin_text, MASK_TEXT_SIZE, "%c%+0.1f dB", letter, margin);
    break;
  }
  snprintf(verdict_text, MASK_TEXT_SIZE, margin >= 0 ? "%cPass" : "%cFail", letter);
  if (source != nullptr) {
    source->mask_margin[slot] = margin;
    source->mask_valid[slot] = 1;
  }
}

double linear_columns_margin(const LIMIT_LINE& line, const double* col_min, const double* col_max, int columns)
{
  double m = DBL_MAX;
  for (int c = 0; c < columns; ++c) {
    if (col_min[c] == DBL_MAX) {
      continue;
    }
    m = std::min(m, mask_margin_linear(line, pixel_to_lin_x(c), col_min[c], col_max[c]));
  }
  return m;
}

double deviation_trace_margin(const LIMIT_LINE& line, const double* tau, const double* sigma, int count)
{
  double m = DBL_MAX;
  double previous_tau = DBL_MAX;
  double previous_sigma = DBL_MAX;
  for (int i = 0; i < count; ++i) {
    m = std::min(m, mask_margin_loglog(line, previous_tau, tau[i], previous_sigma, sigma[i]));
    previous_tau = tau[i];
    previous_sigma = sigma[i];
  }
  return m;
}

double noise_grid_margin(const LIMIT_LINE& line, const double* grid)
{
  double m = DBL_MAX;
  double previous_offset = DBL_MAX;
  double previous_level = DBL_MAX;
  for (int g = 0; g < NOISE_IBUFF_SIZE; ++g) {
    if (grid[g] == DBL_MAX) {
      continue;
    }
    // 0.0012 per index (not 12 / 9999): the mask grid of the verdicts, kept as it always was.
    const double offset = std::pow(10.0, 0.0012 * g - 4.0);
    m = std::min(m, mask_margin_loglin(line, previous_offset, offset, previous_level, grid[g]));
    previous_offset = offset;
    previous_level = grid[g];
  }
  return m;
}

void judge_deviation_plot(const PLOT_STATE* ps, PLOT_TRACES& traces, SOURCE* source, const double* tau,
                          const double* sigma, int count, bool xdev)
{
  for (int slot = 0; slot < MASK_SLOTS; ++slot) {
    const LIMIT_LINE* line = mask_line_for_view(ps, slot, xdev);
    const double m = line != nullptr ? deviation_trace_margin(*line, tau, sigma, count) : DBL_MAX;
    write_mask_result(traces, source, slot, m, MARGIN_DEVIATION);
  }
}

void judge_noise_plot(const PLOT_STATE* ps, PLOT_TRACES& traces, SOURCE* source, const double* grid)
{
  for (int slot = 0; slot < MASK_SLOTS; ++slot) {
    const LIMIT_LINE* line = mask_line_for_view(ps, slot, true);
    const double m = line != nullptr ? noise_grid_margin(*line, grid) : DBL_MAX;
    write_mask_result(traces, source, slot, m, MARGIN_NOISE);
  }
}
