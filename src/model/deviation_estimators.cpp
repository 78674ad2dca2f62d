#include "model/deviation_estimators.h"

#include <cmath>
#include <vector>

namespace {

// Adds to every bin the terms whose last point is below P. A term of multiple m spans
// span x m + 1 points from its first point j. Bins are walked in increasing m; the walk stops at
// the first bin that cannot take a term, since no larger one can either.
template <int span, class Term>
void add_terms(std::vector<DEVIATION_BIN>& bins, int P, Term term) {
  for (DEVIATION_BIN& b : bins) {
    const int m = b.m;
    int j = b.n;
    if (j + span * m >= P) break;
    double sum = b.sum;
    for (; j + span * m < P; ++j) sum += term(j, m);
    b.sum = sum;
    b.n = j;
  }
}

double second_difference(const double* x, int j, int m) {
  return x[j + 2 * m] - 2 * x[j + m] + x[j];
}

double third_difference(const double* x, int j, int m) {
  return x[j + 3 * m] - 3 * x[j + 2 * m] + 3 * x[j + m] - x[j];
}

}  // namespace

void ADEV_ARRAY::compute(int P) {
  const double* x = this->x();
  add_terms<2>(bins_, P, [x](int j, int m) {
    const double d = second_difference(x, j, m);
    return d * d;
  });
}

bool ADEV_ARRAY::result(DEVIATION_BIN& b) const {
  if (b.n < threshold_) return false;
  b.sigma = std::sqrt(b.sum / (2 * (b.n + slides_))) / b.tau;
  return true;
}

void XADEV_ARRAY::compute(int P) {
  const double* x = this->x();
  const double* x2 = this->x2();
  add_terms<2>(bins_, P, [x, x2](int j, int m) {
    return second_difference(x, j, m) * second_difference(x2, j, m);
  });
}

bool XADEV_ARRAY::result(DEVIATION_BIN& b) const {
  if (b.n < threshold_) return false;
  const double sigma = std::sqrt(std::fabs(b.sum) / (2 * (b.n + slides_))) / b.tau;
  if (!(sigma > 1e-20 && sigma < 1)) return false;
  b.sigma = sigma;
  return true;
}

void HDEV_ARRAY::compute(int P) {
  const double* x = this->x();
  add_terms<3>(bins_, P, [x](int j, int m) {
    const double d = third_difference(x, j, m);
    return d * d;
  });
}

bool HDEV_ARRAY::result(DEVIATION_BIN& b) const {
  if (b.n < threshold_) return false;
  b.sigma = std::sqrt(b.sum / (6 * (b.n + slides_))) / b.tau;
  return true;
}

void MDEV_ARRAY::compute(int P) {
  const double* x = this->x();
  for (DEVIATION_BIN& b : bins_) {
    const int m = b.m;
    if (P < b.k1 + 3 * m) break;
    if (!b.started) {
      // The first term's inner sum, built from its m second differences.
      for (; b.k0 < m && b.k0 + 2 * m < P; ++b.k0) {
        b.inner += second_difference(x, b.k0, m);
      }
      b.started = true;
      b.n += 1;
      b.sum += b.inner * b.inner;
    }
    double inner = b.inner;
    double sum = b.sum;
    int j = b.k1;
    for (; j + 3 * m < P; ++j) {
      inner += third_difference(x, j, m);
      sum += inner * inner;
    }
    b.n += j - b.k1;
    b.k1 = j;
    b.inner = inner;
    b.sum = sum;
  }
}

void MDEV_ARRAY::slide_bins() {
  for (DEVIATION_BIN& b : bins_) {
    if (!b.started) continue;
    --b.n;
    if (b.k1 > 0) {
      --b.k1;
    } else {
      // The last term began at the point that left the record, so its inner sum cannot be
      // carried forward: the next computation builds the following term's inner sum afresh.
      b.started = false;
      b.k0 = 0;
      b.inner = 0;
    }
  }
}

double MDEV_ARRAY::rms_term(const DEVIATION_BIN& b) const {
  return std::sqrt(b.sum / (2 * (b.n + slides_)));
}

bool MDEV_ARRAY::result(DEVIATION_BIN& b) const {
  if (b.n < threshold_) return false;
  b.sigma = rms_term(b) / (b.m * b.tau);
  return true;
}

bool TDEV_ARRAY::result(DEVIATION_BIN& b) const {
  if (b.n < threshold_) return false;
  b.sigma = rms_term(b) / (b.m * std::sqrt(3.0));
  return true;
}
