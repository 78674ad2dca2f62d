#include "model/mtie.h"

#include <algorithm>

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
    }
    for (int j = b.n; j < P; ++j) {
      // Points before s, including those slid out of the record, have left the window.
      const int32_t s = std::max(j - m, 0) + shift_;
      while (!hi.empty() && hi.front() < s) hi.pop_front();
      while (!lo.empty() && lo.front() < s) lo.pop_front();
      const double f = x[j];
      while (!hi.empty() && x[hi.back() - shift_] <= f) hi.pop_back();
      while (!lo.empty() && x[lo.back() - shift_] >= f) lo.pop_back();
      hi.push_back(j + shift_);
      lo.push_back(j + shift_);
      b.sigma = std::max(b.sigma, x[hi.front() - shift_] - x[lo.front() - shift_]);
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
