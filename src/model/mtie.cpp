#include "model/mtie.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "model/estimator_settings.h"

template <bool kHigh>
int32_t MTIE_ARRAY::push(INDEX_RING& q, const double* x, int32_t t, double f) {
  while (!q.empty() && (kHigh ? x[q.at(q.tail() - 1)] <= f : x[q.at(q.tail() - 1)] >= f)) {
    q.pop_back();
  }
  const int32_t before = q.empty() ? INT32_MIN : q.at(q.tail() - 1);
  q.push_back(t);
  return before;
}

template <bool kHigh>
void MTIE_ARRAY::follow(EXTREME& e, const INDEX_RING& q, const double* x, int32_t s,
                        int32_t before, int32_t t, double f) {
  if (s > before) {
    e = {q.tail() - 1, t, f};
  } else if (e.index < s) {
    // The next entries are the extremes of ever later windows; the point at t ends the walk.
    e.pos = std::max(e.pos + 1, q.head());
    while (q.at(e.pos) < s) ++e.pos;
    e.index = q.at(e.pos);
    e.value = x[e.index];
  }
}

void MTIE_ARRAY::settle(DEVIATION_BIN& b, TRACK& r) {
  r.due = std::min(r.hi.index, r.lo.index) + b.m + 1;
  b.sigma = std::max(b.sigma, r.hi.value - r.lo.value);
}

MTIE_ARRAY::EXTREME MTIE_ARRAY::front(const INDEX_RING& q) const {
  return {q.head(), q.at(q.head()), x()[q.at(q.head()) - shift_]};
}

void MTIE_ARRAY::compute(int P) { compute_points(P - 1, P); }

void MTIE_ARRAY::compute_points(int first, int P) {
  // With the limit on, the bins keep what the first points gave them and count the whole window.
  const int last = INI_MTIE_10K ? std::min(P, MTIE_LIMITED_POINTS) : P;
  if (first < last) {
    if (started_ > 0 && !bins_[0].started) started_ = 0;  // the bins were reset
    if (first < queued_) {  // the window started again
      max_.clear();
      min_.clear();
      queued_ = 0;
    }
    // Points slid out of the record have left every window.
    while (!max_.empty() && max_.at(max_.head()) < shift_) max_.pop_front();
    while (!min_.empty() && min_.at(min_.head()) < shift_) min_.pop_front();
    for (int j = queued_; j < last; j += kBlock) {
      const int end = std::min(last, j + kBlock);
      take_narrow(j, end);
      take_wide(j, end);
    }
    queued_ = last;
    counted_ = last;
  }
  if (last < P) {
    for (DEVIATION_BIN& b : bins_) b.n = window();
    counted_ = 0;
  }
}

void MTIE_ARRAY::take_narrow(int j, int end) {
  const double* x = this->x();
  // Windows that the record's start cuts short, and the few points of live intake, read directly;
  // longer runs share their extremes.
  for (; j < end && (j < kNarrow - 1 || end - j < kNarrow); ++j) {
    for (size_t k = 0; k < narrow_; ++k) {
      DEVIATION_BIN& b = bins_[k];
      if (k >= started_ && b.m > j) break;
      const auto [lo, hi] = std::minmax_element(x + std::max(j - b.m, 0), x + j + 1);
      b.sigma = std::max(b.sigma, *hi - *lo);
    }
  }
  if (j < end) take_narrow_block(j, end - j);
}

void MTIE_ARRAY::take_narrow_block(int j, int n) {
  // Index i stands for point j - kBack + i; the extremes of 2, 4 and 8 points end there.
  constexpr int kBack = kNarrow - 1;
  double hi2[kBlock + kBack], lo2[kBlock + kBack], hi4[kBlock + kBack], lo4[kBlock + kBack],
      hi8[kBlock + kBack], lo8[kBlock + kBack];
  const double* y = x() + j - kBack;
  const int end = n + kBack;
  for (int i = 1; i < end; ++i) {
    hi2[i] = std::max(y[i - 1], y[i]);
    lo2[i] = std::min(y[i - 1], y[i]);
  }
  for (int i = 3; i < end; ++i) {
    hi4[i] = std::max(hi2[i - 2], hi2[i]);
    lo4[i] = std::min(lo2[i - 2], lo2[i]);
  }
  for (int i = 7; i < end; ++i) {
    hi8[i] = std::max(hi4[i - 4], hi4[i]);
    lo8[i] = std::min(lo4[i - 4], lo4[i]);
  }
  for (size_t k = 0; k < narrow_; ++k) {
    // A window of w points is covered by two overlapping spans of the widest level within it.
    const int w = bins_[k].m + 1;
    const int span = w >= 8 ? 8 : w >= 4 ? 4 : 2;
    const double* hi = span == 8 ? hi8 : span == 4 ? hi4 : hi2;
    const double* lo = span == 8 ? lo8 : span == 4 ? lo4 : lo2;
    const int d = w - span;
    double sigma = bins_[k].sigma;
    for (int i = kBack; i < end; ++i) {
      sigma = std::max(sigma, std::max(hi[i - d], hi[i]) - std::min(lo[i - d], lo[i]));
    }
    bins_[k].sigma = sigma;
  }
}

void MTIE_ARRAY::take_wide(int j, int end) {
  const double* x = this->x() - shift_;
  for (int32_t t = j + shift_; t < end + shift_; ++t) {
    const double f = x[t];
    const int32_t above = push<true>(max_, x, t, f);
    const int32_t below = push<false>(min_, x, t, f);
    // A bin whose window starts at or before both the last point above f and the last below it
    // gains no extreme, nor do the wider ones; only a due bin then changes.
    const bool slid = std::exchange(slid_, false);
    const bool sweep = slid || t >= next_due_;
    if (sweep) next_due_ = INT32_MAX;
    for (size_t k = narrow_; k < started_; ++k) {
      TRACK& r = tracks_[k];
      // A bin follows every point, even one that the record's slides have left short of it.
      const int32_t s = std::max(t - bins_[k].m, shift_);
      if (s > above || s > below || slid || t >= r.due) {
        follow<true>(r.hi, max_, x, s, above, t, f);
        follow<false>(r.lo, min_, x, s, below, t, f);
        settle(bins_[k], r);
      } else if (!sweep) {
        break;
      }
      next_due_ = std::min(next_due_, r.due);
    }
    for (; started_ < bins_.size() && bins_[started_].m <= t - shift_; ++started_) {
      // Its first windows all start at the record's start and the widest holds them all.
      DEVIATION_BIN& b = bins_[started_];
      b.started = true;
      if (started_ < narrow_) continue;
      TRACK& r = tracks_[started_];
      r.hi = front(max_);
      r.lo = front(min_);
      settle(b, r);
      next_due_ = std::min(next_due_, r.due);
    }
  }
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
    mask_ = slots_.size() - 1;
  }
  slots_[tail_ & mask_] = i;
  ++tail_;
}

void MTIE_ARRAY::INDEX_RING::add(int32_t delta) {
  for (size_t p = head_; p < tail_; ++p) slots_[p & mask_] += delta;
}

bool MTIE_ARRAY::result(DEVIATION_BIN& b) const {
  if (b.m < counted_) b.n = counted_;
  return b.started;
}
