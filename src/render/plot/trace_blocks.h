// Summaries of a long trace's values in blocks of TRACE_BLOCK_POINTS samples: the smallest, the
// largest, the mean and the co-moment of value and index of each block. They follow the record
// as samples arrive and as it slides (a block keeps its place counted from the first sample the
// record ever held), so a frame takes a column's extremes, or the least-squares line of a range,
// from a few blocks and two short ends instead of from every point.
#pragma once

#include <cstdint>
#include <vector>

inline constexpr int TRACE_BLOCK_POINTS = 64;

// Count, mean index, mean value and co-moment (the sum of (k - mean k)(v - mean v)) of points.
struct TRACE_MOMENTS {
  double n = 0;
  double k_mean = 0;
  double v_mean = 0;
  double co_moment = 0;
};

// Smallest and largest of values[i0 .. i1 - 1] (i0 < i1).
void value_extremes(const double* values, int i0, int i1, double& lo, double& hi);
// Moments of values[i0 .. i1 - 1] (i0 < i1), the mean taken first.
TRACE_MOMENTS value_moments(const double* values, int i0, int i1);
// Moments of the union of two disjoint groups of points.
TRACE_MOMENTS join_moments(const TRACE_MOMENTS& a, const TRACE_MOMENTS& b);

class TRACE_BLOCKS {
 public:
  // Brings the summaries up to date with values[0 .. count - 1]: the array of a record at the
  // given revision after `slides` samples dropped from its front. Summaries of other data are
  // dropped and built again; for the same data only the blocks completed since are added.
  void follow(const double* values, int count, uint64_t revision, int64_t slides);
  // What value_extremes and value_moments give for the values followed, from the blocks.
  void extremes(int i0, int i1, double& lo, double& hi) const;
  TRACE_MOMENTS moments(int i0, int i1) const;

 private:
  struct BLOCK {
    double lo, hi;
    TRACE_MOMENTS moments;   // indexes from the block's first sample
  };
  // The blocks wholly inside i0 .. i1 - 1 as positions in blocks_: [first, last); their first
  // sample is at local index start.
  bool inner_blocks(int i0, int i1, int& first, int& last, int& start) const;
  int local_index(int64_t block) const;

  const double* values_ = nullptr;
  int count_ = 0;
  uint64_t revision_ = 0;
  int64_t slides_ = 0;
  int64_t first_block_ = 0;   // block number of blocks_[front_]
  int front_ = 0;             // blocks before it slid out of the record
  std::vector<BLOCK> blocks_;
};
