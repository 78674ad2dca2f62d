// Test helpers for the noise arithmetic: a zeroed noise group with its points, and a frame arena.
#pragma once

#include "core/arena.h"
#include "model/noise_group.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

struct NoiseGroupFixture {
  std::unique_ptr<NOISE_GROUP> group = std::make_unique<NOISE_GROUP>();
  std::vector<double> offsets;
  std::vector<double> values;
  std::vector<uint32_t> colors;
  ARENA arena{1 << 20, ""};

  NoiseGroupFixture()
  {
    group->int_lo = group->int_hi = -1;
    group->present = true;
  }

  // Sets the group's concatenated points.
  void set_points(std::vector<double> f, std::vector<double> v)
  {
    offsets = std::move(f);
    values = std::move(v);
    colors.assign(offsets.size(), 0xFF00FF00u);
    group->point_offset = offsets.data();
    group->point_value = values.data();
    group->point_color = colors.data();
    group->n_points = static_cast<int>(offsets.size());
  }

  // Points spaced evenly in log offset from f0 to f1 with the level of a function of the offset.
  template <class LEVEL>
  void set_log_points(double f0, double f1, int n, LEVEL level)
  {
    std::vector<double> f(static_cast<size_t>(n));
    std::vector<double> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      f[i] = f0 * std::pow(f1 / f0, static_cast<double>(i) / (n - 1));
      v[i] = level(f[i]);
    }
    f[n - 1] = f1;
    v[n - 1] = level(f1);
    set_points(std::move(f), std::move(v));
  }
};
