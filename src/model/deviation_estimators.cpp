#include "model/deviation_estimators.h"

#include <cmath>

// Bins are walked in increasing m; the walk stops at the first bin that cannot take a term,
// since no larger one can either.

void ADEV_ARRAY::compute(int P) {
  const double* x = this->x();
  for (DEVIATION_BIN& b : bins_) {
    const int m = b.m;
    int j = b.n;
    if (j + 2 * m >= P) break;
    double sum = b.sum;
    for (; j + 2 * m < P; ++j) {
      const double d = x[j + 2 * m] - 2 * x[j + m] + x[j];
      sum += d * d;
    }
    b.sum = sum;
    b.n = j;
  }
}

bool ADEV_ARRAY::result(DEVIATION_BIN& b) const {
  if (b.n < threshold_) return false;
  b.sigma = std::sqrt(b.sum / (2 * (b.n + slides_))) / b.tau;
  return true;
}

void XADEV_ARRAY::compute(int P) {
  const double* x = this->x();
  const double* x2 = this->x2();
  for (DEVIATION_BIN& b : bins_) {
    const int m = b.m;
    int j = b.n;
    if (j + 2 * m >= P) break;
    double sum = b.sum;
    for (; j + 2 * m < P; ++j) {
      sum += (x[j + 2 * m] - 2 * x[j + m] + x[j]) * (x2[j + 2 * m] - 2 * x2[j + m] + x2[j]);
    }
    b.sum = sum;
    b.n = j;
  }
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
  for (DEVIATION_BIN& b : bins_) {
    const int m = b.m;
    int j = b.n;
    if (j + 3 * m >= P) break;
    double sum = b.sum;
    for (; j + 3 * m < P; ++j) {
      const double d = x[j + 3 * m] - 3 * x[j + 2 * m] + 3 * x[j + m] - x[j];
      sum += d * d;
    }
    b.sum = sum;
    b.n = j;
  }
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
        b.inner += x[b.k0 + 2 * m] - 2 * x[b.k0 + m] + x[b.k0];
      }
      b.started = true;
      b.n += 1;
      b.sum += b.inner * b.inner;
    }
    double inner = b.inner;
    double sum = b.sum;
    int j = b.k1;
    for (; j + 3 * m < P; ++j) {
      inner += x[j + 3 * m] - 3 * x[j + 2 * m] + 3 * x[j + m] - x[j];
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
