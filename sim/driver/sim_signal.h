// The simulated signal: white Gaussian phase noise from a small seeded generator of our own, so
// a run is repeatable from its seed on every machine.
#pragma once

#include <cmath>
#include <cstdint>

class SIM_GAUSSIAN {
 public:
  explicit SIM_GAUSSIAN(uint64_t seed) : state(seed) {}

  // splitmix64: every seed, zero included, gives a full-period sequence.
  uint64_t next_u64() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

  // Uniform in (0, 1).
  double uniform() { return (static_cast<double>(next_u64() >> 11) + 0.5) * (1.0 / 9007199254740992.0); }

  // Standard normal (Box-Muller, both values used).
  double normal() {
    if (has_spare) {
      has_spare = false;
      return spare;
    }
    const double r = std::sqrt(-2.0 * std::log(uniform()));
    const double a = 2.0 * M_PI * uniform();
    spare = r * std::sin(a);
    has_spare = true;
    return r * std::cos(a);
  }

 private:
  uint64_t state;
  double spare = 0;
  bool has_spare = false;
};
