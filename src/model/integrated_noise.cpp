#include "model/noise_group.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

namespace {

constexpr double DEGREES_PER_RADIAN = 57.29577951308232;

// Linear power of a grid cell; an empty cell adds nothing.
double cell_power(double db) { return db == DBL_MAX ? 0.0 : std::pow(10.0, db / 10.0); }

double carrier_noise_db(double s) { return s < 1e-30 ? 0.0 : 10.0 * std::log10(s); }

// The five figures of an integrated power s (rad^2) and its frequency moment q (Hz^2).
void figures_of(double s, double q, double f0, double* out)
{
  out[INT_SSB_DB] = carrier_noise_db(s);
  out[INT_RMS_RAD] = std::sqrt(2.0 * s);
  out[INT_RMS_DEG] = out[INT_RMS_RAD] * DEGREES_PER_RADIAN;
  out[INT_RESIDUAL_FM] = std::sqrt(2.0 * q);
  out[INT_JITTER] = out[INT_RMS_RAD] / (2.0 * std::numbers::pi * f0);
}

}  // namespace

void integrate_noise(NOISE_PLOT& plot, NOISE_GROUP& group, const NOISE_SETTINGS& settings)
{
  plot.figures_valid = false;
  group.int_valid = false;
  const double f0 = plot.jitter_ref_freq;
  if (plot.imaginary_shown || !(f0 > 0)) {
    return;
  }
  const double* grid = group.grid;
  int a = 0;
  while (a < NOISE_IBUFF_SIZE && grid[a] == DBL_MAX) {
    ++a;
  }
  if (a == NOISE_IBUFF_SIZE) {
    return;
  }
  int b = NOISE_IBUFF_SIZE - 2;
  while (b >= 1 && grid[b] == DBL_MAX) {
    --b;
  }
  if (b < 1) {
    return;
  }
  const double lower = settings.lower_int_offset;
  const double upper = settings.upper_int_offset;
  // The limits must lie inside the trace.
  if (!(lower >= noise_grid_offset(a) && noise_grid_offset(b) >= upper)) {
    return;
  }
  std::fill(group.int_min, group.int_min + N_INTEGRATED, DBL_MAX);
  std::fill(group.int_max, group.int_max + N_INTEGRATED, -DBL_MAX);
  group.int_lo = -1;
  group.int_hi = -1;

  if (a == b) {
    const double p = cell_power(grid[a]);
    const double f = noise_grid_offset(a);
    figures_of(p, p * f * f, f0, plot.figures);
    plot.figures_valid = true;
    return;
  }

  double s = 0;
  double q = 0;
  int used = 0;
  double figures[N_INTEGRATED];
  for (int c = b; c > a; --c) {
    const double r = noise_grid_offset(c - 1);
    const double t = noise_grid_offset(c);
    if (t < lower || r > upper) {
      continue;
    }
    const double p = (cell_power(grid[c - 1]) + cell_power(grid[c])) / 2;
    s += (t - r) * p;
    q += (t * t + t * r + r * r) / 3.0 * p * (t - r);
    figures_of(s, q, f0, figures);
    group.int_offset[c] = r + (t - r) / 2;
    for (int kind = 0; kind < N_INTEGRATED; ++kind) {
      group.integrated[kind][c] = figures[kind];
      group.int_min[kind] = std::min(group.int_min[kind], figures[kind]);
      group.int_max[kind] = std::max(group.int_max[kind], figures[kind]);
    }
    if (group.int_hi < 0) {
      group.int_hi = c;
    }
    group.int_lo = c;
    ++used;
  }
  if (used > 0) {
    std::copy(figures, figures + N_INTEGRATED, plot.figures);
    plot.figures_valid = true;
  }
  group.int_valid = used > 1;
}
