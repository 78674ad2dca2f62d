#include "model/mtie.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "model/estimator_settings.h"

template <bool kHigh>
int32_t MTIE_ARRAY::push(INDEX_RING& q, int32_t t, double f) const {
  const double* x = this->x() - shift_;
  while (!q.empty() && (kHigh ? x[q.at(q.tail() - 1)] <= f : x[q.at(q.tail() - 1)] >= f)) {
    q.pop_back();
  }
  const int32_t before = q.empty() ? INT32_MIN : q.at(q.tail() - 1);
  q.push_back(t);
  return before;
}

template <bool kHigh>
void MTIE_ARRAY::follow(EXTREME& e, const INDEX_RING& q, int32_t s, int32_t before, int32_t t,
                        double f) const {
  if (s > before) {
    e = {q.tail() - 1, t, f};
  } else if (e.index < s) {
    // The next entries are the extremes of ever later windows; the point at t ends the walk.
    e.pos = std::max(e.pos + 1, q.head());
    while (q.at(e.pos) < s) ++e.pos;
    e.index = q.at(e.pos);
    e.value = x()[e.index - shift_];
  }
}

void MTIE_ARRAY::settle(DEVIATION_BIN& b, TRACK& r) {
  r.due = std::min(r.hi.index, r.lo.index) + b.m + 1;
  b.sigma = std::max(b.sigma, r.hi.value - r.lo.value);
}

MTIE_ARRAY::EXTREME MTIE_ARRAY::front(const INDEX_RING& q) const {
  return {q.head(), q.at(q.head()), x()[q.at(q.head()) - shift_]};
}

void MTIE_ARRAY::compute(int P) {
  // With the limit on, the bins keep what the first points gave them and count the whole window.
  if (INI_MTIE_10K && P > MTIE_LIMITED_POINTS) {
    for (DEVIATION_BIN& b : bins_) b.n = window();
    counted_ = 0;
    return;
  }
  if (started_ > 0 && !bins_[0].started) started_ = 0;  // the bins were reset
  if (P <= queued_) {  // the window started again
    max_.clear();
    min_.clear();
    queued_ = 0;
  }
  // Points slid out of the record have left every window.
  while (!max_.empty() && max_.at(max_.head()) < shift_) max_.pop_front();
  while (!min_.empty() && min_.at(min_.head()) < shift_) min_.pop_front();
  const double* x = this->x();
  for (int j = queued_; j < P; ++j) {
    const double f = x[j];
    const int32_t t = j + shift_;
    const int32_t above = push<true>(max_, t, f);
    const int32_t below = push<false>(min_, t, f);
    // Past the narrow bins, a bin whose window starts at or before both the last point above f
    // and the last below it gains no extreme, nor do the wider ones; only a due bin then changes.
    const bool slid = std::exchange(slid_, false);
    const bool sweep = slid || t >= next_due_;
    if (sweep) next_due_ = INT32_MAX;
    for (size_t k = 0; k < started_; ++k) {
      const int m = bins_[k].m;
      TRACK& r = tracks_[k];
      // A bin follows every point, even one that the record's slides have left short of it.
      const int32_t s = std::max(t - m, shift_);
      if (s > above || s > below || slid || m < kNarrow || t >= r.due) {
        follow<true>(r.hi, max_, s, above, t, f);
        follow<false>(r.lo, min_, s, below, t, f);
        settle(bins_[k], r);
      } else if (!sweep) {
        break;
      }
      if (m >= kNarrow) next_due_ = std::min(next_due_, r.due);
    }
    for (; started_ < bins_.size() && bins_[started_].m <= j; ++started_) {
      // Its first windows all start at the record's start and the widest holds them all.
      DEVIATION_BIN& b = bins_[started_];
      TRACK& r = tracks_[started_];
      b.started = true;
      r.hi = front(max_);
      r.lo = front(min_);
      settle(b, r);
      if (b.m >= kNarrow) next_due_ = std::min(next_due_, r.due);
    }
  }
  queued_ = P;
  counted_ = P;
}

void MTIE_ARRAY::slide_bins() {
  // The data moved down by one: rather than every stored index, the shift grows, and the stored
  // indices are rebased long before it could overflow.
  for (DEVIATION_BIN& b : bins_) {
    if (b.m < counted_) b.n = counted_;
    b.n = std::max(b.n - 1, 0);
  }
  counted_ = 0;
  queued_ = std::max(queued_ - 1, 0);
  slid_ = true;  // windows reaching back to the record's start lost a point
  if (++shift_ < (1 << 30)) return;
  max_.add(-shift_);
  min_.add(-shift_);
  for (TRACK& r : tracks_) {
    r.hi.index -= shift_;
    r.lo.index -= shift_;
    r.due -= shift_;
  }
  shift_ = 0;
}

void MTIE_ARRAY::INDEX_RING::push_back(int32_t i) {
  if (tail_ - head_ == slots_.size()) {
    std::vector<int32_t> wider(std::max<size_t>(2 * slots_.size(), 16));
    for (size_t p = head_; p < tail_; ++p) wider[p & (wider.size() - 1)] = at(p);
    slots_.swap(wider);
  }
  slots_[tail_ & mask()] = i;
  ++tail_;
}

void MTIE_ARRAY::INDEX_RING::add(int32_t delta) {
  for (size_t p = head_; p < tail_; ++p) slots_[p & mask()] += delta;
}

bool MTIE_ARRAY::result(DEVIATION_BIN& b) const {
  if (b.m < counted_) b.n = counted_;
  return b.started;
}
