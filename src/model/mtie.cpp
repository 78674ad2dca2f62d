#include "model/mtie.h"

#include <algorithm>
#include <cfloat>

#include "model/estimator_settings.h"

void MTIE_ARRAY::compute(int P) {
  // With the limit on, the bins keep what the first points gave them and count the whole window.
  if (INI_MTIE_10K && P > MTIE_LIMITED_POINTS) {
    for (DEVIATION_BIN& b : bins_) b.n = window();
    return;
  }
  const double* x = this->x();
  for (DEVIATION_BIN& b : bins_) {
    const int m = b.m;
    if (m >= P) break;
    if (!b.started) {
      b.started = true;
      b.v_max = -DBL_MAX;
      b.v_min = DBL_MAX;
    }
    for (int j = b.n; j < P; ++j) {
      const double f = x[j];
      const int s = std::max(j - m, 0);
      if (f >= b.v_max) {
        b.i_max = j;
        b.v_max = f;
        if (b.i_min < s) {
          // When nothing in the window fell below its predecessor, it rises from s.
          b.i_min = s;
          if (b.k1 >= s) {
            for (int i = s + 1; i <= j; ++i) {
              if (x[i] <= x[b.i_min]) b.i_min = i;
            }
          }
          b.v_min = x[b.i_min];
        }
      }
      if (f <= b.v_min) {
        b.i_min = j;
        b.v_min = f;
        if (b.i_max < s) {
          // When nothing in the window rose above its predecessor, it falls from s.
          b.i_max = s;
          if (b.k0 >= s) {
            for (int i = s + 1; i <= j; ++i) {
              if (x[i] >= x[b.i_max]) b.i_max = i;
            }
          }
          b.v_max = x[b.i_max];
        }
      }
      if (j > 0) {
        if (f > x[j - 1]) b.k0 = j;
        if (f < x[j - 1]) b.k1 = j;
      }
      b.sigma = std::max(b.sigma, b.v_max - b.v_min);
    }
    b.n = P;
  }
}

void MTIE_ARRAY::slide_bins() {
  // Every index moves down with the data; an extreme that leaves the record keeps its value and
  // counts as outside the window (a negative index).
  for (DEVIATION_BIN& b : bins_) {
    b.n = std::max(b.n - 1, 0);
    b.k0 = std::max(b.k0 - 1, -1);
    b.k1 = std::max(b.k1 - 1, -1);
    b.i_max = std::max(b.i_max - 1, -1);
    b.i_min = std::max(b.i_min - 1, -1);
  }
}

bool MTIE_ARRAY::result(DEVIATION_BIN& b) const { return b.started; }
