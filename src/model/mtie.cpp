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
  for (size_t k = 0; k < bins_.size(); ++k) {
    DEVIATION_BIN& b = bins_[k];
    const int m = b.m;
    if (m >= P) break;
    INDEX_RING& hi = queues_[k].max;
    INDEX_RING& lo = queues_[k].min;
    if (!b.started) {
      b.started = true;
      hi.clear();
      lo.clear();
      b.v_max = -DBL_MAX;
      b.v_min = DBL_MAX;
    }
    for (int j = b.n; j < P; ++j) {
      // Points before s, including those slid out of the record, have left the window; so have
      // all candidates when none is left.
      const int32_t s = std::max(j - m, 0) + shift_;
      while (!hi.empty() && b.i_max < s) {
        hi.pop_front();
        b.i_max = hi.empty() ? s : hi.front();
        b.v_max = hi.empty() ? -DBL_MAX : x[b.i_max - shift_];
      }
      while (!lo.empty() && b.i_min < s) {
        lo.pop_front();
        b.i_min = lo.empty() ? s : lo.front();
        b.v_min = lo.empty() ? DBL_MAX : x[b.i_min - shift_];
      }
      // A new extreme ends every candidate; otherwise the candidates it passes go. The front,
      // whose value the bin keeps, changes only then or when it leaves the window.
      const double f = x[j];
      const int32_t stored = j + shift_;
      if (f >= b.v_max) {
        hi.clear();
        b.i_max = stored;
        b.v_max = f;
      } else {
        while (x[hi.back() - shift_] <= f) hi.pop_back();
      }
      hi.push_back(stored);
      if (f <= b.v_min) {
        lo.clear();
        b.i_min = stored;
        b.v_min = f;
      } else {
        while (x[lo.back() - shift_] >= f) lo.pop_back();
      }
      lo.push_back(stored);
      b.sigma = std::max(b.sigma, b.v_max - b.v_min);
    }
    b.n = P;
  }
}

void MTIE_ARRAY::slide_bins() {
  // The data moved down by one: rather than every stored index, the shift grows, and the stored
  // indices are rebased long before it could overflow.
  for (DEVIATION_BIN& b : bins_) b.n = std::max(b.n - 1, 0);
  if (++shift_ < (1 << 30)) return;
  for (EXTREME_QUEUES& q : queues_) {
    q.max.add(-shift_);
    q.min.add(-shift_);
  }
  for (DEVIATION_BIN& b : bins_) {
    b.i_max -= shift_;
    b.i_min -= shift_;
  }
  shift_ = 0;
}

void MTIE_ARRAY::INDEX_RING::push_back(int32_t i) {
  if (size_ == slots_.size()) {
    std::vector<int32_t> wider(std::max<size_t>(2 * slots_.size(), 16));
    for (size_t k = 0; k < size_; ++k) wider[k] = slots_[(head_ + k) & mask()];
    slots_.swap(wider);
    head_ = 0;
  }
  slots_[(head_ + size_) & mask()] = i;
  ++size_;
}

void MTIE_ARRAY::INDEX_RING::add(int32_t delta) {
  for (size_t k = 0; k < size_; ++k) slots_[(head_ + k) & mask()] += delta;
}

bool MTIE_ARRAY::result(DEVIATION_BIN& b) const { return b.started; }
