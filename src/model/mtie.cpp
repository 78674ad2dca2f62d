#include "model/mtie.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <type_traits>
#include <utility>

#include "model/estimator_settings.h"

namespace {

// Two doubles taken together: GCC and Clang give their operations vector instructions.
using PAIR = double __attribute__((vector_size(2 * sizeof(double))));

template <class T>
T load(const double* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <class T>
void store(double* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

// std::max and std::min, of each of a pair's doubles alike.
template <class T>
T higher(T a, T b) {
  return a < b ? b : a;
}

template <class T>
T lower(T a, T b) {
  return b < a ? b : a;
}

// Takes the pair v into running extremes hi and lo.
void widen(PAIR& hi, PAIR& lo, PAIR v) {
  hi = higher(hi, v);
  lo = lower(lo, v);
}

// Calls f(i, PAIR{}) for positions i and i + 1 together, from `from` on, and f(i, 0.0) for a last
// one left over before `to`.
template <class F>
void by_pairs(int from, int to, F f) {
  int i = from;
  for (; i + 2 <= to; i += 2) f(i, PAIR{});
  if (i < to) f(i, 0.0);
}

// Fills positions from to to - 1 of rows hi and lo with the extremes of their entries half apart
// in the rows below.
void combine(double* hi, double* lo, const double* below_hi, const double* below_lo, int half,
             int from, int to) {
  by_pairs(from, to, [&](int i, auto kind) {
    using T = decltype(kind);
    store(hi + i, higher(load<T>(below_hi + i - half), load<T>(below_hi + i)));
    store(lo + i, lower(load<T>(below_lo + i - half), load<T>(below_lo + i)));
  });
}

}  // namespace

template <bool kHigh>
void MTIE_ARRAY::push(INDEX_RING& q, const double* x, int32_t t) {
  const double f = x[t];
  while (!q.empty() && (kHigh ? x[q.at(q.tail() - 1)] <= f : x[q.at(q.tail() - 1)] >= f)) {
    q.pop_back();
  }
  q.push_back(t);
}

void MTIE_ARRAY::advance(EXTREME& e, const INDEX_RING& q, const double* x, int32_t s) {
  if (e.index >= s) return;
  // The next entries are the extremes of ever later windows; the block's last point ends the walk.
  e.pos = std::max(e.pos + 1, q.head());
  while (q.at(e.pos) < s) ++e.pos;
  e.index = q.at(e.pos);
  e.value = x[e.index];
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
      levels_end_ = -1;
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
    // The windows ending at j are nested: one walk back serves them all, two points at a time.
    PAIR hi = {x[j], x[j]}, lo = hi;
    int back = 0;
    for (size_t k = 0; k < narrow_; ++k) {
      DEVIATION_BIN& b = bins_[k];
      if (k >= started_ && b.m > j) break;
      const int reach = std::min(b.m, j);
      // Two pairs of running extremes to merge, so that no comparison waits on the one before.
      PAIR far_hi = hi, far_lo = lo;
      for (; back + 4 <= reach; back += 4) {
        widen(hi, lo, load<PAIR>(x + j - back - 2));
        widen(far_hi, far_lo, load<PAIR>(x + j - back - 4));
      }
      hi = higher(hi, far_hi);
      lo = lower(lo, far_lo);
      if (back + 2 <= reach) {
        back += 2;
        widen(hi, lo, load<PAIR>(x + j - back));
      }
      if (back < reach) {
        ++back;
        widen(hi, lo, PAIR{x[j - back], x[j - back]});
      }
      b.sigma = std::max(b.sigma, std::max(hi[0], hi[1]) - std::min(lo[0], lo[1]));
    }
  }
  if (j < end) take_narrow_block(j, end - j);
}

void MTIE_ARRAY::fill_levels(int from, int to) {
  const double* y = x() - shift_ + levels_origin_;
  double* hi = levels_.data();
  combine(hi, hi + kRow, y, y, 1, std::max(from, 1), to);
  for (int l = 1; l < kLevels; ++l, hi += 2 * kRow) {
    const int half = 1 << l;
    combine(hi + 2 * kRow, hi + 3 * kRow, hi, hi + kRow, half, std::max(from, 2 * half - 1), to);
  }
}

void MTIE_ARRAY::take_narrow_block(int j, int n) {
  if (levels_.empty()) levels_.resize(2 * kLevels * kRow);
  const int32_t p = j + shift_;
  int from = p - levels_origin_;
  if (levels_end_ != p) {
    // The rows start afresh kBack points before the block.
    levels_origin_ = p - kBack;
    from = kBack;
    fill_levels(0, kBack);
  } else if (from + n > kRow) {
    // The rows keep the kBack positions before the block.
    for (int r = 0; r < 2 * kLevels; ++r) {
      double* row = levels_.data() + r * kRow;
      std::copy(row + from - kBack, row + from, row);
    }
    levels_origin_ = p - kBack;
    from = kBack;
  }
  const int end = from + n;
  fill_levels(from, end);
  levels_end_ = p + n;
  for (size_t k = 0; k < narrow_; ++k) {
    // A window of w points is covered by two overlapping spans of the widest level within it.
    const int w = bins_[k].m + 1;
    const int l =
        std::min(static_cast<int>(std::bit_width(static_cast<unsigned>(w))) - 2, kLevels - 1);
    const int d = w - (2 << l);
    const double* h = levels_.data() + 2 * l * kRow;
    const double* o = h + kRow;
    // Running maxima in two lanes, each of every other window, and the window left over; the
    // largest of them is that of all the windows.
    const double sigma = bins_[k].sigma;
    PAIR even = {sigma, sigma};
    double last = sigma;
    by_pairs(from, end, [&](int i, auto kind) {
      using T = decltype(kind);
      const T excursion = higher(load<T>(h + i - d), load<T>(h + i)) -
                          lower(load<T>(o + i - d), load<T>(o + i));
      if constexpr (std::is_same_v<T, PAIR>) {
        even = higher(even, excursion);
      } else {
        last = excursion;
      }
    });
    bins_[k].sigma = std::max(std::max(even[0], even[1]), last);
  }
}

void MTIE_ARRAY::take_wide(int j, int end) {
  for (int32_t first = j + shift_; first < end + shift_; first += kNarrow) {
    take_wide_block(first, std::min<int32_t>(first + kNarrow, end + shift_));
  }
}

void MTIE_ARRAY::take_wide_block(int32_t first, int32_t end) {
  const double* x = this->x() - shift_;
  const int n = end - first;
  double hi[kNarrow], lo[kNarrow];
  double top = x[first], bottom = top;
  hi[0] = lo[0] = top;
  for (int i = 1; i < n; ++i) {
    const double f = x[first + i];
    top = std::max(top, f);
    bottom = std::min(bottom, f);
    hi[i] = top;
    lo[i] = bottom;
  }
  // A bin whose extremes before the block reach neither of the block's gains none, nor do the
  // wider ones; only a due bin then changes.
  const bool slid = std::exchange(slid_, false);
  const bool sweep = slid || next_due_ < end;
  // After the record slid past every point taken, the windows hold the block's points alone.
  const bool fresh = max_.empty();
  if (sweep) next_due_ = INT32_MAX;
  size_t k = narrow_;
  for (; k < started_; ++k) {
    TRACK& r = tracks_[k];
    if (fresh) continue;
    if (top < r.hi.value && bottom > r.lo.value && !slid) {
      if (!sweep) break;
      if (due(bins_[k], r) >= end) continue;
    }
    if (slid) {
      // A bin follows every point, even one that the record's slides have left short of it.
      const int32_t s = std::max(first - bins_[k].m, shift_);
      advance(r.hi, max_, x, s);
      advance(r.lo, min_, x, s);
    }
    take_block(bins_[k], r, first, end, hi, lo, x);
  }
  const size_t visited = k;
  const size_t started = std::max(started_, narrow_);
  for (; started_ < bins_.size() && bins_[started_].m + shift_ < end; ++started_) {
    // Its first windows all start at the record's start and the widest holds them all.
    DEVIATION_BIN& b = bins_[started_];
    b.started = true;
    if (started_ < narrow_) continue;
    TRACK& r = tracks_[started_];
    r.hi = front(max_);
    r.lo = front(min_);
    take_block(b, r, first, end, hi, lo, x);
  }
  // Only the block's points that no later point of it reaches enter the queues.
  int32_t up[kNarrow], down[kNarrow];
  int n_up = 1, n_down = 1;
  up[0] = down[0] = end - 1;
  double high = x[end - 1], low = high;
  for (int32_t t = end - 2; t >= first; --t) {
    const double f = x[t];
    up[n_up] = t;
    n_up += f > high;
    high = std::max(high, f);
    down[n_down] = t;
    n_down += f < low;
    low = std::min(low, f);
  }
  push<true>(max_, x, up[n_up - 1]);
  const EXTREME block_hi{max_.tail() - 1, up[n_up - 1], top};
  for (int i = n_up - 2; i >= 0; --i) max_.push_back(up[i]);
  push<false>(min_, x, down[n_down - 1]);
  const EXTREME block_lo{min_.tail() - 1, down[n_down - 1], bottom};
  for (int i = n_down - 2; i >= 0; --i) min_.push_back(down[i]);
  // A bin whose window reaches the block's extreme takes it: the queue dropped the older ones.
  const auto renew = [&](size_t b) {
    TRACK& r = tracks_[b];
    if (fresh || top >= r.hi.value) r.hi = block_hi;
    if (fresh || bottom <= r.lo.value) r.lo = block_lo;
    next_due_ = std::min(next_due_, due(bins_[b], r));
  };
  for (k = narrow_; k < visited; ++k) renew(k);
  for (k = started; k < started_; ++k) renew(k);
}

void MTIE_ARRAY::take_block(DEVIATION_BIN& b, TRACK& r, int32_t first, int32_t end,
                            const double* hi, const double* lo, const double* x) {
  // Between two leavings the excursion only grows, so the window before each and the block's
  // last window hold the largest.
  for (int32_t t = due(b, r); t < end; t = due(b, r)) {
    // The window before the block's first was taken with the block before.
    if (t > first) {
      const int i = t - 1 - first;
      b.sigma = std::max(b.sigma, std::max(r.hi.value, hi[i]) - std::min(r.lo.value, lo[i]));
    }
    advance(r.hi, max_, x, t - b.m);
    advance(r.lo, min_, x, t - b.m);
  }
  const int i = end - 1 - first;
  b.sigma = std::max(b.sigma, std::max(r.hi.value, hi[i]) - std::min(r.lo.value, lo[i]));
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
  levels_end_ = -1;
  for (TRACK& r : tracks_) {
    r.hi.index -= shift_;
    r.lo.index -= shift_;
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
