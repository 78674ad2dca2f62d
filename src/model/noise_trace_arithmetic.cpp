#include "model/noise_group.h"

#include "core/arena.h"
#include "model/nearest_index.h"
#include "model/view_letters.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

// Grid positions are kept within this many cells of the grid before they become integers, so
// that offsets far off the grid (or not finite) cannot overflow the conversion.
constexpr double POSITION_LIMIT = 1e7;

bool usable_offset(double f) { return f > 0 && std::isfinite(f); }

// A level in dB that can be shown: not empty (DBL_MAX) and a finite number.
bool usable_level(double db) { return std::isfinite(db) && db != DBL_MAX; }

// Truncation towards zero of a grid position, as an integer.
long long cell_of(double position)
{
  return static_cast<long long>(std::clamp(position, -POSITION_LIMIT, POSITION_LIMIT));
}

bool on_grid(long long cell) { return cell >= 0 && cell < NOISE_IBUFF_SIZE; }

double power(double db) { return std::pow(10.0, db / 10.0); }

// A count of bins rounded half away from zero, kept within +-limit.
long long bins_of(double x) { return std::llround(std::clamp(x, -POSITION_LIMIT, POSITION_LIMIT)); }

}  // namespace

double noise_grid_position(double offset) { return (std::log10(offset) + 4.0) / 12.0 * 9999.0 + 0.5; }

double noise_grid_offset(int k) { return std::pow(10.0, 12.0 * k / 10000.0 - 4.0); }

void build_spur_list(NOISE_GROUP& group, const SPUR_TABLE& table, double highest_offset,
                     double spur_min_hz)
{
  group.n_spurs = 0;
  const int n = table.entries();
  for (int i = 0; i < n; ++i) {
    const double f = table.offset_Hz[i];
    const bool flattened = table.is_flattened(i);
    if (!table.has_level(i)) {
      continue;
    }
    double recorded = f;
    if (f > highest_offset) {
      recorded = -f;
    } else if (!(flattened || std::fabs(f) >= spur_min_hz || f == 0)) {
      continue;
    }
    NOISE_SPUR& s = group.spurs[group.n_spurs++];
    s.offset = recorded;
    s.abs_offset = std::fabs(f);
    s.suppressed = recorded < 0 || flattened;
    s.level = table.level_dBc[i];
    s.lower_width = table.lower_width_Hz[i];
    s.upper_width = table.upper_width_Hz[i];
    s.lower_noise = table.lower_noise_dBc[i];
    s.upper_noise = table.upper_noise_dBc[i];
    s.noise_level = 0;
    std::memset(s.name, 0, sizeof s.name);
    if (table.label[i] != nullptr) {
      std::strncpy(s.name, table.label[i], sizeof s.name - 1);
    }
  }
}

void build_floor_list(NOISE_GROUP& group, const FLOOR_TABLE& table)
{
  // Entries without a level that can be shown are left out.
  int kept = 0;
  for (int i = 0; i < table.entries(); ++i) {
    if (std::isfinite(table.offset_Hz[i]) && usable_level(table.level_dBc[i])) {
      group.floor_offset[kept] = table.offset_Hz[i];
      group.floor_level[kept] = table.level_dBc[i];
      ++kept;
    }
  }
  group.n_floor_entries = kept;
  group.floor_negated = table.negated();
}

int noise_trace_index_at(const NOISE_GROUP& group, double f, bool* in_range)
{
  const int lo = group.int_lo;
  const int hi = group.int_hi;
  bool inside = false;
  int index = lo;
  if (lo >= 0 && hi >= 0) {
    inside = group.int_offset[lo] <= f && f <= group.int_offset[hi];
    if (f <= group.int_offset[lo] + 1e-30) {
      index = lo;
    } else if (f >= group.int_offset[hi] - 1e-30) {
      index = hi;
    } else {
      index = nearest_index(group.int_offset, lo, hi, f);
    }
  }
  if (in_range != nullptr) {
    *in_range = inside;
  }
  return index;
}

void resample_noise_trace(NOISE_GROUP& group, NOISE_PLOT& plot, const NOISE_SETTINGS& settings)
{
  std::fill(group.grid, group.grid + NOISE_IBUFF_SIZE, DBL_MAX);
  // Only points with a positive offset have a place on a logarithmic grid, and only those with
  // a level a value on it.
  const double* x = group.point_offset;
  const double* v = group.point_value;
  const uint32_t* color = group.point_color;
  const auto usable = [&](int j) { return usable_offset(x[j]) && usable_level(v[j]); };
  int first = 0;
  while (first < group.n_points && !usable(first)) {
    ++first;
  }
  int last = group.n_points - 1;
  while (last > first && !usable(last)) {
    --last;
  }
  if (first >= group.n_points) {
    return;
  }

  const double c_first = noise_grid_position(x[first]);
  if (cell_of(c_first + 0.5) == cell_of(noise_grid_position(x[last]) + 0.5)) {
    const long long cell = cell_of(c_first);
    if (on_grid(cell)) {
      group.grid[cell] = v[first];
      group.grid_color[cell] = color[first];
    }
    return;
  }

  long long lowest = NOISE_IBUFF_SIZE;
  long long highest = -1;
  long long k = std::max(cell_of(c_first) - 1, 0LL);
  double h = v[first];
  for (int j = first + 1; j <= last; ++j) {
    if (!usable(j)) {
      continue;
    }
    const long long m = cell_of(noise_grid_position(x[j]));
    if (m - k >= 1) {
      const double r = (v[j] - h) / static_cast<double>(m - k);
      // Cells k .. m get h, h + r, ...; only those on the grid are visited.
      const long long from = std::max(k, 0LL);
      const long long to = std::min(m, static_cast<long long>(NOISE_IBUFF_SIZE - 1));
      for (long long cell = from; cell <= to; ++cell) {
        group.grid[cell] = h + r * static_cast<double>(cell - k);
        group.grid_color[cell] = color[j];
      }
      if (from <= to) {
        lowest = std::min(lowest, from);
        highest = std::max(highest, to);
      }
    }
    k = m;
    h = v[j];
  }
  // The cell after the last point closes the trace; it does not widen the scale.
  if (on_grid(k + 1)) {
    group.grid[k + 1] = v[last];
    group.grid_color[k + 1] = color[last];
  }

  if (is_noise_view(settings.view) && plot.autoscale_noise && highest >= 0) {
    const double lo = std::floor(std::log10(1.33 * noise_grid_offset(static_cast<int>(lowest))));
    const double hi = std::round(std::log10(0.67 * noise_grid_offset(static_cast<int>(highest))));
    plot.noise_lo_decade = std::min(plot.noise_lo_decade, static_cast<int>(lo));
    plot.noise_hi_decade = std::max(plot.noise_hi_decade, static_cast<int>(hi));
  }
}

void average_noise_trace(const NOISE_PLOT& plot, NOISE_GROUP& group, const NOISE_SETTINGS& settings,
                         const double* offsets, const double* values, double* display, int n,
                         ARENA& arena)
{
  if (plot.imaginary_shown || n < 4) {
    return;
  }
  const double g = group.gain;
  // Levels that cannot be shown take no part in the average.
  if (!group.average_started) {
    const double* start = std::find_if(values, values + n, usable_level);
    if (start == values + n) {
      return;
    }
    group.running_average = g + *start;
    group.average_started = true;
  }
  auto* a = static_cast<double*>(arena.alloc(n * static_cast<int>(sizeof(double))));
  double r = group.running_average;
  for (int k = 0; k < n; ++k) {
    if (usable_level(values[k])) {
      r = 0.1 * (values[k] + g) + 0.9 * r;
    }
    a[k] = r;
  }
  group.running_average = r;
  group.averaged = true;

  const double delta = offsets[2] - offsets[1];
  if (!(delta > 0) || !std::isfinite(delta)) {
    return;   // no bin spacing, so no bin can be found for a spur
  }
  const double e = offsets[1] - delta;
  const double f = std::min(n * delta + e, offsets[n - 1]);
  const bool removal_on = !settings.show_slopes;
  const bool asked = settings.smooth || (settings.suppress_spurs && !settings.ctrl_tab_held);

  for (int i = 0; i < group.n_spurs; ++i) {
    NOISE_SPUR& s = group.spurs[i];
    const double o = s.abs_offset;
    const double w0 = std::max(s.lower_width, o / 30.0);
    const double w1 = std::max(s.upper_width, o / 30.0);
    if (!(o - w0 < f && o + w1 > e)) {
      continue;
    }
    double l0;
    double l1;
    if (s.lower_noise < -1 || s.offset < 0) {
      l0 = g + s.lower_noise;
      l1 = g + s.upper_noise;
    } else {
      const long long d = bins_of((o - e) / delta);
      long long c = bins_of(w0 / delta);
      long long b = bins_of(w1 / delta);
      if (plot.widen_narrow_spurs) {
        c = c < 2 ? n / 64 : c;
        b = b < 2 ? n / 64 : b;
        if (!plot.is_calvaro) {
          c = std::min(c, 10LL);
          b = std::min(b, 10LL);
        }
      }
      // The spur's bins kept inside the stage: a spur whose centre lies off the stage still
      // takes its edge levels from the stage's own bins.
      const long long lo = std::clamp(d - c, 0LL, static_cast<long long>(n - 1));
      const long long hi = std::clamp(d + b, 0LL, static_cast<long long>(n - 1));
      l0 = lo >= 1 && usable_level(values[lo - 1]) ? values[lo - 1] + g : a[lo];
      l1 = hi < n - 1 && usable_level(values[hi + 1]) ? values[hi + 1] + g : a[hi];
    }
    if (!usable_level(l0) || !usable_level(l1)) {
      continue;   // no edge to bridge from
    }
    s.noise_level = (l0 + l1) / 2;

    if (!removal_on || !(asked || (s.suppressed && !settings.ctrl_tab_held))) {
      continue;
    }
    // The bridge runs over the part of the spur's span that lies inside the stage.
    double span_lo = std::max(o - w0, e);
    const double span_hi = std::min(o + w1, f);
    const long long k0 = std::max(cell_of((span_lo - e) / delta), 0LL);
    const long long k1 = std::min(cell_of((span_hi - e) / delta), static_cast<long long>(n - 1));
    if (!(span_lo > 0)) {
      // A stage that starts at 0 Hz: the line starts at the first bin with a positive offset.
      long long k = k0;
      while (k <= k1 && !usable_offset(offsets[k])) {
        ++k;
      }
      if (k > k1) {
        continue;
      }
      span_lo = offsets[k];
    }
    const double p0 = std::log10(span_lo);
    const double p1 = std::log10(span_hi);
    if (!(std::fabs(p1 - p0) > 1e-6) || !std::isfinite(p0) || !std::isfinite(p1)) {
      continue;
    }
    for (long long k = k0; k <= k1; ++k) {
      if (usable_offset(offsets[k])) {
        display[k] = l0 + (std::log10(offsets[k]) - p0) * (l1 - l0) / (p1 - p0);
      }
    }
  }
}

void smooth_noise_trace(NOISE_GROUP& group, const NOISE_SETTINGS& settings, ARENA& arena, bool fast)
{
  if (!settings.smooth || settings.show_slopes) {
    return;
  }
  double* grid = group.grid;
  int i = 0;
  while (i < NOISE_IBUFF_SIZE - 1 && grid[i] == DBL_MAX) {
    ++i;
  }
  int j = NOISE_IBUFF_SIZE - 1;
  while (j > 0 && grid[j] == DBL_MAX) {
    --j;
  }
  if (grid[i] == DBL_MAX || j < i) {
    return;
  }
  double b = power(grid[i]);
  if (fast) {
    for (int c = i; c <= j; ++c) {
      if (grid[c] != DBL_MAX) {
        b = 0.2 * power(grid[c]) + 0.8 * b;
        grid[c] = 10.0 * std::log10(b);
      }
    }
    return;
  }
  auto* forward = static_cast<double*>(arena.alloc(NOISE_IBUFF_SIZE * static_cast<int>(sizeof(double))));
  for (int c = i; c <= j; ++c) {
    if (grid[c] != DBL_MAX) {
      b = 0.26 * power(grid[c]) + 0.74 * b;
      forward[c] = b;
    }
  }
  for (int c = j; c >= i; --c) {
    if (grid[c] != DBL_MAX) {
      b = 0.26 * power(grid[c]) + 0.74 * b;
      grid[c] = 10.0 * std::log10((b + forward[c]) / 2);
    }
  }
}

double spot_noise_at(const NOISE_GROUP& group, double f, int* points)
{
  *points = 0;
  if (!group.present || !usable_offset(f)) {
    return 0;
  }
  const long long i = cell_of(noise_grid_position(f));
  if (!on_grid(i)) {
    return 0;
  }
  const long long a = std::min({3LL, i, NOISE_IBUFF_SIZE - 1 - i});
  double sum = 0;
  int n = 0;
  for (long long c = i - a; c <= i + a; ++c) {
    if (group.grid[c] != DBL_MAX) {
      sum += power(group.grid[c]);
      ++n;
    }
  }
  const double level = n > 0 ? 10.0 * std::log10(sum / n) : 0;
  // A mean power out of the doubles' range has no level to show.
  *points = std::isfinite(level) ? n : 0;
  return *points > 0 ? level : 0;
}
