#include "render/plot/trace_blocks.h"

#include "model/phase_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace {

// Every range the record holds checked against the direct figures over the same values: the
// extremes exactly, the moments to rounding.
void expect_matches_direct(const TRACE_BLOCKS& blocks, const PHASE_RECORD& r)
{
  const double* x = r.x.data();
  const std::vector<std::pair<int, int>> ranges = {
      {0, r.count}, {1, r.count - 1}, {0, 1}, {5, 70}, {63, 129}, {64, 128}, {100, 101}, {r.count - 65, r.count}};
  for (auto [i0, i1] : ranges) {
    if (i0 < 0 || i1 > r.count || i0 >= i1) {
      continue;  // a range the record does not hold yet
    }
    SCOPED_TRACE(testing::Message() << i0 << " .. " << i1 << " of " << r.count);
    double lo = 0;
    double hi = 0;
    double want_lo = 0;
    double want_hi = 0;
    blocks.extremes(i0, i1, lo, hi);
    value_extremes(x, i0, i1, want_lo, want_hi);
    EXPECT_EQ(lo, want_lo);
    EXPECT_EQ(hi, want_hi);
    const TRACE_MOMENTS m = blocks.moments(i0, i1);
    const TRACE_MOMENTS want = value_moments(x, i0, i1);
    EXPECT_EQ(m.n, want.n);
    EXPECT_NEAR(m.k_mean, want.k_mean, 1e-9);
    EXPECT_NEAR(m.v_mean, want.v_mean, 1e-12 * std::fabs(want.v_mean) + 1e-24);
    EXPECT_NEAR(m.co_moment, want.co_moment, 1e-9 * std::fabs(want.co_moment) + 1e-24);
  }
}

void add_samples(PHASE_RECORD& r, int from, int n, FullMode mode)
{
  for (int i = from; i < from + n; ++i) {
    r.add_sample(1e-6 + 1e-9 * std::sin(i * 0.37) + 1e-12 * i, mode, false);
  }
}

// The summaries follow a record that grows, slides and starts again, and always give what the
// values themselves give.
TEST(TraceBlocks, FollowGrowingSlidingAndRestartedRecords)
{
  PHASE_RECORD r(1.0, 1000);
  ASSERT_TRUE(r.valid);
  TRACE_BLOCKS blocks;
  int added = 0;
  auto step = [&](int n, FullMode mode) {
    add_samples(r, added, n, mode);
    added += n;
    blocks.follow(r.x.data(), r.count, r.revision, r.slide_count);
    expect_matches_direct(blocks, r);
  };
  step(300, FullMode::slide);    // growing: a partial block at the end
  step(5, FullMode::slide);
  step(695, FullMode::slide);    // exactly full
  step(1, FullMode::slide);      // one slide: the first block is no longer whole
  step(64, FullMode::slide);     // a block's worth of slides
  step(2500, FullMode::slide);   // more slides than the record holds
  step(10, FullMode::start_again);
  step(200, FullMode::slide);
}

// A record rewritten in place (a snapshot handed out for editing, then rebuilt) is summarised
// again, never from the blocks of the old data.
TEST(TraceBlocks, RewrittenRecordIsSummarisedAgain)
{
  PHASE_RECORD r(1.0, 500);
  add_samples(r, 0, 500, FullMode::refuse);
  TRACE_BLOCKS blocks;
  blocks.follow(r.x.data(), r.count, r.revision, r.slide_count);
  double* x = r.snapshot();
  for (int i = 0; i < r.count; ++i) {
    x[i] = -x[i];
  }
  r.rebuild_from_phase();
  blocks.follow(r.x.data(), r.count, r.revision, r.slide_count);
  expect_matches_direct(blocks, r);
}

}  // namespace
