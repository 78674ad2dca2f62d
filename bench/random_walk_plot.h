// A plot of white phase noise on a random walk, in seconds, one sample a second: what the
// measurement-file benchmarks write and read.
#pragma once

#include <memory>
#include <random>

#include "model/phase_record.h"
#include "model/source.h"

// Fills the empty slot with such a plot of `points` points, its noise drawn from `seed`.
inline void fill_random_walk(SOURCE& s, int points, unsigned seed = 12345)
{
  s.attributes.adddbl("Sample Interval", nullptr, "1", 0x32200040, 0);
  s.apply_attributes(false);
  s.n_records = 1;
  s.record_length = points;
  s.create_phase_records();
  std::mt19937_64 rng(seed);
  std::normal_distribution<double> noise(0.0, 1e-11);
  double walk = 0;
  for (int i = 0; i < points; ++i) {
    walk += noise(rng) * 0.1;
    s.P[0]->add_sample(walk + noise(rng), FullMode::refuse, false);
  }
}

inline std::unique_ptr<SOURCE> random_walk_plot(int points)
{
  auto s = std::make_unique<SOURCE>();
  fill_random_walk(*s, points);
  return s;
}
