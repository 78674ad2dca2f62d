// The second stage of a frame's per-plot data, once the X axis is fixed: noise grids with their
// integrated figures, the values at the spot time, the fitted line of the selected range, and
// the per-column minimum and maximum of every phase or frequency trace.
#include "render/plot/trace_preparation.h"

#include "core/number_helpers.h"
#include "model/phase_record.h"
#include "model/view_letters.h"
#include "render/plot/plot_slots.h"
#include "render/plot/trace_blocks.h"
#include "settings/settings.h"
#include "render/views/axis_transforms.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// Where the values of a linear trace are read: the copy in the render buffers for short traces,
// the record itself (under its lock) for long ones, scaled and shifted as drawn.
LIN_SOURCE trace_values(const PLOT_STATE* ps, const PLOT_TRACES* t, const SOURCE& s, int view)
{
  if (t->LIN.x != nullptr) {
    return {t->LIN.x, t->LIN.y, t->LIN.n, 1.0, 0.0};
  }
  LIN_SOURCE v = lin_source(*s.P[0], view, s.nominal_freq);
  v.shift = ps->zero_based ? t->LIN.first_value : 0.0;
  return v;
}

// Sum, mean and least-squares slope (per sample) of the selected range, and the line's ends
// with their times. A long trace takes them from its blocks.
void fit_selected_range(LIN_TRACE& L, const LIN_SOURCE& v, const TRACE_BLOCKS* blocks)
{
  const TRACE_MOMENTS m =
      blocks != nullptr ? blocks->moments(L.sx0, L.sx1 + 1) : value_moments(v.y, L.sx0, L.sx1 + 1);
  const double h = (L.sx1 - L.sx0) / 2.0;
  const double squares = m.n * (m.n * m.n - 1) / 12;   // the sum of (k - h)^2
  L.fit = true;
  L.mean = m.v_mean * v.scale - v.shift;
  L.sum = L.mean * m.n;
  L.half_span = h;
  L.slope = squares > 1e-30 ? m.co_moment / squares * v.scale : 0;
  L.fit_y0 = L.mean - L.slope * h;
  L.fit_y1 = L.mean + L.slope * h;
  L.fit_x0 = v.x[L.sx0];
  L.fit_x1 = v.x[L.sx1];
}

double fitted_line_at(const LIN_TRACE& L, int i) { return L.fit_y0 + L.slope * (i - L.sx0); }

// The pixel column of a time as lin_x_to_pixel gives it, as a + b x.
struct COLUMN_MAP {
  double a;
  double b;
};

COLUMN_MAP column_map()
{
  const double x0 = axis_x_min;
  const double x1 = axis_x_max > axis_x_min ? axis_x_max : axis_x_min + 1.0;
  const double p0 = lin_x_to_pixel(x0);
  const double b = (lin_x_to_pixel(x1) - p0) / (x1 - x0);
  return {p0 - b * x0, b};
}

// The first index in first .. last (last + 1 when none) whose time maps to column c or beyond.
// Times ascend, so the mapping does too. A record's times are evenly spaced, so the index is
// first guessed from the times at the ends and checked a few points either side; when the guess
// misses, the search strides out from first, doubling the stride, and bisects the stride that
// passed the column.
int first_index_at_column(const double* x, int first, int last, const COLUMN_MAP& map, int c)
{
  auto before_column = [&](int i) { return map.a + map.b * x[i] < c; };
  if (first < last && map.b != 0) {
    const double at = first + ((c - map.a) / map.b - x[first]) / (x[last] - x[first]) * (last - first);
    if (std::isfinite(at)) {
      int i = static_cast<int>(std::ceil(std::clamp(at, double(first), double(last) + 1)));
      for (int step = 0; step < 4; ++step) {
        if (i > first && !before_column(i - 1)) {
          --i;
        } else if (i <= last && before_column(i)) {
          ++i;
        } else {
          return i;
        }
      }
    }
  }
  int lo = first;
  int hi = last + 1;
  for (int stride = 1; lo < hi; stride *= 2) {
    const int probe = std::min(lo + stride, hi) - 1;
    if (!before_column(probe)) {
      hi = probe;
      break;
    }
    lo = probe + 1;
  }
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (before_column(mid)) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

// The smallest and largest of the values i0 .. i1 - 1 as drawn; a long trace takes them from its
// blocks.
void drawn_extremes(const LIN_SOURCE& v, const TRACE_BLOCKS* blocks, int i0, int i1, double& lo, double& hi)
{
  double a = 0;
  double b = 0;
  if (blocks != nullptr) {
    blocks->extremes(i0, i1, a, b);
  } else {
    value_extremes(v.y, i0, i1, a, b);
  }
  // A positive scale keeps the order; a negative one swaps the ends.
  const double p = a * v.scale - v.shift;
  const double q = b * v.scale - v.shift;
  lo = std::min(p, q);
  hi = std::max(p, q);
}

// Per-column minimum and maximum of the trace's values over the visible range. Raw values are
// taken a column at a time (the column's index range found by bisection over the ascending
// times); running means over window points and residuals go point by point. Columns outside
// 0 .. n_columns - 1 get nothing.
void column_envelope(LIN_TRACE& L, const LIN_SOURCE& v, const TRACE_BLOCKS* blocks, int window, bool residual,
                     const COLUMN_MAP& map)
{
  const int columns = L.n_columns;
  std::fill_n(L.col_min, columns, DBL_MAX);
  std::fill_n(L.col_max, columns, DBL_MAX);
  const int first = L.vx0;
  const int last = L.vx1;
  if (window <= 1 && !residual) {
    int i0 = first_index_at_column(v.x, first, last, map, 0);
    for (int c = 0; c < columns && i0 <= last; ++c) {
      const int i1 = first_index_at_column(v.x, i0, last, map, c + 1);
      if (i1 > i0) {
        drawn_extremes(v, blocks, i0, i1, L.col_min[c], L.col_max[c]);
      }
      i0 = i1;
    }
  } else {
    double running = 0;
    const int start = window > 1 ? std::max(0, first - window + 1) : first;
    auto value_at = [&](int i) {
      double value = v.y[i] * v.scale - v.shift;
      if (residual && i >= L.sx0 && i <= L.sx1) {
        value -= fitted_line_at(L, i);
      }
      return value;
    };
    for (int i = start; i <= last; ++i) {
      double value = value_at(i);
      if (window > 1) {
        running += value;
        if (i - start >= window) {
          running -= value_at(i - window);
        }
        value = running / std::min(i - start + 1, window);
        if (i < first) {
          continue;
        }
      }
      const double p = map.a + map.b * v.x[i];
      if (!(p >= 0) || p >= columns) {
        continue;
      }
      const int c = static_cast<int>(p);
      if (L.col_min[c] == DBL_MAX) {
        L.col_min[c] = L.col_max[c] = value;
      } else {
        L.col_min[c] = std::min(L.col_min[c], value);
        L.col_max[c] = std::max(L.col_max[c], value);
      }
    }
  }
}

bool derive_linear_values(PLOT_STATE* ps, SOURCE& s, PLOT_TRACES* t, ARENA& arena, const FRAME_VIEW& fv,
                          double avg_secs)
{
  SOURCE_LOCK lock(s);
  LIN_TRACE& L = t->LIN;
  if (L.x == nullptr && (!s.has_phase_data() || lin_source_points(s, fv.view) < L.n)) {
    // The record was shortened since the trace was prepared: nothing of it is drawn this frame.
    L.n = 0;
    return true;
  }
  const LIN_SOURCE v = trace_values(ps, t, s, fv.view);
  // A long trace is read through block summaries that follow its record from frame to frame.
  const TRACE_BLOCKS* blocks = nullptr;
  if (L.x == nullptr) {
    t->blocks.follow(v.y, L.n, s.P[0]->revision, s.P[0]->slide_count);
    blocks = &t->blocks;
  }
  const bool residual = INI_linear_resid != 0;
  if ((residual || INI_linear_trend != 0 || INI_table != 0) && L.sx1 - L.sx0 + 1 >= 2) {
    fit_selected_range(L, v, blocks);
  }
  if (ps->spot_cursor_active) {
    const int i = lin_index_of(v.x, L.n, INI_spot_time);
    if (INI_spot_time >= v.x[0] && INI_spot_time <= v.x[L.n - 1]) {
      L.spot_valid = true;
      L.spot_value = v.y[i] * v.scale - v.shift;
      if (residual && L.fit && i >= L.sx0 && i <= L.sx1) {
        L.spot_value -= fitted_line_at(L, i);
      }
      if (ps->zero_based && fv.view == 'f' && !residual) {
        L.spot_value += L.first_value;
      }
    }
  }
  const bool subtract = residual && L.fit;
  if (subtract && L.y != nullptr) {
    double* y = t->render_buffer[1];
    for (int i = L.sx0; i <= L.sx1; ++i) {
      y[i] -= fitted_line_at(L, i);
    }
  }
  L.n_columns = std::max(fv.n_columns, 1);
  L.col_min = frame_array<double>(arena, L.n_columns);
  L.col_max = frame_array<double>(arena, L.n_columns);
  if (L.col_min == nullptr || L.col_max == nullptr) {
    return false;
  }
  int window = 1;
  if (avg_secs >= 1e-10 && t->tau0 > 0) {
    // A tiny sample interval from a file makes the quotient huge: the widest window, not a wrapped one.
    window = static_cast<int>(std::clamp<int64_t>(round_to_i64(avg_secs / t->tau0), 1, std::max(1, L.n / 2)));
  }
  column_envelope(L, v, blocks, window, subtract && L.y == nullptr, column_map());
  return true;
}

void derive_noise_grids(PLOT_TRACES* t, ARENA& arena, const FRAME_VIEW& fv, bool fast)
{
  const NOISE_SETTINGS settings = frame_noise_settings(fv);
  const int64_t smooth_bytes = int64_t{NOISE_IBUFF_SIZE} * 8 + 8;
  if ((t->noise_flags & NOISE_PM) != 0 && (fv.view == 'P' || t->int_noise)) {
    resample_noise_trace(t->XPN, t->noise, settings);
    if (t->int_noise) {
      integrate_noise(t->noise, t->XPN, settings);
    }
    if (frame_room(arena, smooth_bytes)) {
      smooth_noise_trace(t->XPN, settings, arena, fast);
    } else {
      frame_arena_exhausted = true;
    }
  }
  if ((t->noise_flags & NOISE_AM) != 0 && (fv.view == 'A' || t->am_overlay)) {
    resample_noise_trace(t->XAM, t->noise, settings);
    if (frame_room(arena, smooth_bytes)) {
      smooth_noise_trace(t->XAM, settings, arena, fast);
    } else {
      frame_arena_exhausted = true;
    }
  }
}

}  // namespace

void long_trace_extremes(const PLOT_STATE* ps, PLOT_TRACES* t, const SOURCE& s, int view, double& lo, double& hi)
{
  const LIN_SOURCE v = trace_values(ps, t, s, view);
  t->blocks.follow(v.y, t->LIN.n, s.P[0]->revision, s.P[0]->slide_count);
  drawn_extremes(v, &t->blocks, 0, t->LIN.n, lo, hi);
}

int lin_source_points(const SOURCE& s, int view)
{
  return s.has_phase_data() ? lin_source(*s.P[0], view, s.nominal_freq).n : 0;
}

bool derive_plot_values(PLOT_STATE* ps, ARENA& arena, const FRAME_VIEW& fv)
{
  for (int position = 0; position < MAX_SOURCES; ++position) {
    int slot = 0;
    SOURCE* s = visible_source_at_display_position(position, &slot);
    if (s == nullptr) {
      continue;
    }
    PLOT_TRACES* t = &ps->traces[slot];
    if (t->int_noise || t->noise_view) {
      SOURCE_LOCK lock(*s);
      derive_noise_grids(t, arena, fv, ps->drag_mode == 4);
    }
  }
  if (fv.family != FAMILY_PHASE_FREQUENCY || !ps->graph_valid) {
    return !frame_arena_exhausted;
  }
  double smallest_tau0 = DBL_MAX;
  for (const PLOT_TRACES& t : ps->traces) {
    if (t.LIN.n > 0 && t.tau0 > 0) {
      smallest_tau0 = std::min(smallest_tau0, t.tau0);
    }
  }
  if (INI_avg_secs >= 1e-10 && smallest_tau0 < DBL_MAX) {
    INI_avg_secs = std::max(INI_avg_secs, smallest_tau0);
  }
  for (int position = 0; position < MAX_SOURCES; ++position) {
    int slot = 0;
    SOURCE* s = visible_source_at_display_position(position, &slot);
    PLOT_TRACES* t = &ps->traces[slot];
    if (s != nullptr && t->LIN.n > 0 && !derive_linear_values(ps, *s, t, arena, fv, INI_avg_secs)) {
      return false;
    }
  }
  return !frame_arena_exhausted;
}
