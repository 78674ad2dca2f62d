#include "render/plot/trace_blocks.h"

#include <algorithm>
#include <cfloat>

namespace {

int64_t blocks_up_to(int64_t samples) { return samples / TRACE_BLOCK_POINTS; }
int64_t blocks_from(int64_t samples) { return (samples + TRACE_BLOCK_POINTS - 1) / TRACE_BLOCK_POINTS; }

}  // namespace

void value_extremes(const double* values, int i0, int i1, double& lo, double& hi)
{
  double a = DBL_MAX;
  double b = -DBL_MAX;
  for (int i = i0; i < i1; ++i) {
    const double v = values[i];
    a = v < a ? v : a;
    b = v > b ? v : b;
  }
  lo = a;
  hi = b;
}

TRACE_MOMENTS value_moments(const double* values, int i0, int i1)
{
  TRACE_MOMENTS m;
  m.n = i1 - i0;
  double sum = 0;
  for (int i = i0; i < i1; ++i) {
    sum += values[i];
  }
  m.v_mean = sum / m.n;
  m.k_mean = i0 + (m.n - 1) / 2;
  double co = 0;
  for (int i = i0; i < i1; ++i) {
    co += (values[i] - m.v_mean) * (i - m.k_mean);
  }
  m.co_moment = co;
  return m;
}

TRACE_MOMENTS join_moments(const TRACE_MOMENTS& a, const TRACE_MOMENTS& b)
{
  if (a.n == 0) {
    return b;
  }
  if (b.n == 0) {
    return a;
  }
  TRACE_MOMENTS m;
  m.n = a.n + b.n;
  const double dk = b.k_mean - a.k_mean;
  const double dv = b.v_mean - a.v_mean;
  m.k_mean = a.k_mean + dk * b.n / m.n;
  m.v_mean = a.v_mean + dv * b.n / m.n;
  m.co_moment = a.co_moment + b.co_moment + dk * dv * a.n * b.n / m.n;
  return m;
}

void TRACE_BLOCKS::follow(const double* values, int count, uint64_t revision, int64_t slides)
{
  if (values != values_ || revision != revision_ || slides < slides_ || (slides == slides_ && count < count_)) {
    values_ = values;
    revision_ = revision;
    blocks_.clear();
    front_ = 0;
    first_block_ = blocks_from(slides);
  }
  slides_ = slides;
  count_ = count;
  // Blocks whose first sample slid out of the record are dropped; the rest keep their summaries,
  // since a slide moves the samples without changing them.
  const int64_t first_kept = blocks_from(slides);
  if (first_kept > first_block_) {
    const int64_t stored = static_cast<int64_t>(blocks_.size()) - front_;
    front_ += static_cast<int>(std::min(first_kept - first_block_, stored));
    first_block_ = first_kept;
  }
  if (front_ > 0 && 2 * front_ >= static_cast<int>(blocks_.size())) {
    blocks_.erase(blocks_.begin(), blocks_.begin() + front_);
    front_ = 0;
  }
  const int64_t end_block = blocks_up_to(slides + count);
  for (int64_t b = first_block_ + static_cast<int64_t>(blocks_.size()) - front_; b < end_block; ++b) {
    const int start = local_index(b);
    BLOCK block;
    value_extremes(values, start, start + TRACE_BLOCK_POINTS, block.lo, block.hi);
    block.moments = value_moments(values + start, 0, TRACE_BLOCK_POINTS);
    blocks_.push_back(block);
  }
}

int TRACE_BLOCKS::local_index(int64_t block) const
{
  return static_cast<int>(block * TRACE_BLOCK_POINTS - slides_);
}

bool TRACE_BLOCKS::inner_blocks(int i0, int i1, int& first, int& last, int& start) const
{
  const int64_t b0 = std::max(blocks_from(slides_ + i0), first_block_);
  const int64_t b1 = std::min(blocks_up_to(slides_ + i1), first_block_ + static_cast<int64_t>(blocks_.size()) - front_);
  if (b0 >= b1) {
    return false;
  }
  first = front_ + static_cast<int>(b0 - first_block_);
  last = front_ + static_cast<int>(b1 - first_block_);
  start = local_index(b0);
  return true;
}

void TRACE_BLOCKS::extremes(int i0, int i1, double& lo, double& hi) const
{
  int first = 0;
  int last = 0;
  int start = 0;
  if (!inner_blocks(i0, i1, first, last, start)) {
    value_extremes(values_, i0, i1, lo, hi);
    return;
  }
  const int end = start + (last - first) * TRACE_BLOCK_POINTS;
  double a = 0;
  double b = 0;
  value_extremes(values_, i0, start, lo, hi);
  value_extremes(values_, end, i1, a, b);
  lo = std::min(lo, a);
  hi = std::max(hi, b);
  for (int k = first; k < last; ++k) {
    lo = std::min(lo, blocks_[k].lo);
    hi = std::max(hi, blocks_[k].hi);
  }
}

TRACE_MOMENTS TRACE_BLOCKS::moments(int i0, int i1) const
{
  int first = 0;
  int last = 0;
  int start = 0;
  if (!inner_blocks(i0, i1, first, last, start)) {
    return value_moments(values_, i0, i1);
  }
  const int end = start + (last - first) * TRACE_BLOCK_POINTS;
  TRACE_MOMENTS m = i0 < start ? value_moments(values_, i0, start) : TRACE_MOMENTS{};
  for (int k = first; k < last; ++k, start += TRACE_BLOCK_POINTS) {
    TRACE_MOMENTS block = blocks_[k].moments;
    block.k_mean += start;
    m = join_moments(m, block);
  }
  return end < i1 ? join_moments(m, value_moments(values_, end, i1)) : m;
}
