#include "model/phase_record.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

TEST(PhaseRecord, FirstSampleAndUnwrapping) {
  PHASE_RECORD r(1.0, 10);
  ASSERT_TRUE(r.valid);
  EXPECT_TRUE(r.add_sample(5e-9, FullMode::refuse, true));
  EXPECT_EQ(r.rates()[0], 0);
  EXPECT_EQ(r.x[0], 5e-9);

  // 10 MHz: a step of 60 ns is a cycle slip, one of exactly 50 ns is not.
  PHASE_RECORD slip(1.0, 10);
  slip.add_sample(0, FullMode::refuse, true);
  slip.add_sample(60e-9, FullMode::refuse, true);
  EXPECT_NEAR(slip.x[1], -40e-9, 1e-21);
  PHASE_RECORD half(1.0, 10);
  half.add_sample(0, FullMode::refuse, true);
  half.add_sample(50e-9, FullMode::refuse, true);
  EXPECT_EQ(half.x[1], 50e-9);

  PHASE_RECORD no_carrier(1.0, 10);
  no_carrier.set_freq(0, 0);
  no_carrier.add_sample(0, FullMode::refuse, true);
  no_carrier.add_sample(60e-9, FullMode::refuse, true);
  EXPECT_EQ(no_carrier.x[1], 60e-9);
  EXPECT_EQ(no_carrier.offsets()[1], 0);
}

TEST(PhaseRecord, FullModes) {
  PHASE_RECORD r(1.0, 4);
  for (double v : {1.0, 2.0, 3.0, 4.0}) r.add_sample(v, FullMode::refuse, false);
  EXPECT_FALSE(r.add_sample(9, FullMode::refuse, false));
  EXPECT_EQ(r.count, 4);
  EXPECT_EQ(r.x[3], 4);

  EXPECT_TRUE(r.add_sample(5, FullMode::slide, false));
  EXPECT_EQ(r.count, 4);
  // Every array moves down with the phase, and the sums lose the dropped sample.
  const std::vector<double> moved{2, 3, 4, 5};
  EXPECT_EQ(std::vector<double>(r.x.begin(), r.x.end()), moved);
  EXPECT_EQ(std::vector<double>(r.raw(), r.raw() + 4), moved);
  EXPECT_EQ(std::vector<double>(r.rates(), r.rates() + 4), (std::vector<double>{1, 1, 1, 1}));
  EXPECT_EQ(r.x_sum, 14);
  EXPECT_EQ(r.x_raw_sum, 14);
  EXPECT_EQ(r.t_min, 1.0);
  EXPECT_EQ(r.times()[0], 1.0);
  EXPECT_EQ(r.times()[3], 4.0);
  EXPECT_EQ(r.slide_count, 1);

  EXPECT_TRUE(r.add_sample(7, FullMode::start_again, false));
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(r.x[0], 7);
  EXPECT_EQ(r.times()[0], 0);
  EXPECT_EQ(r.x_sum, 7);
}

TEST(PhaseRecord, RecordOfCapacityZeroTakesNothing) {
  PHASE_RECORD r(1.0, 0);
  EXPECT_TRUE(r.valid);
  for (FullMode mode : {FullMode::slide, FullMode::start_again, FullMode::refuse}) {
    EXPECT_FALSE(r.add_sample(1, mode, true));
  }
  EXPECT_EQ(r.count, 0);
  EXPECT_EQ(r.average_frequency(0, 0), r.freq);
}

TEST(PhaseRecord, CapacityIsBounded) {
  EXPECT_FALSE(PHASE_RECORD(1.0, -1).valid);
  EXPECT_FALSE(PHASE_RECORD(1.0, PHASE_RECORD::max_capacity + 1).valid);
}

TEST(PhaseRecord, AverageFrequency) {
  PHASE_RECORD r(0.5, 100);
  r.set_freq(1e6, 1e6);
  EXPECT_EQ(r.average_frequency(0, 0), 1e6);  // no points
  r.add_sample(1e-9, FullMode::refuse, false);
  EXPECT_EQ(r.average_frequency(0, 0), 1e6);  // one point
  EXPECT_EQ(r.average_frequency(3.0, 5), 1e6);
  for (int i = 1; i < 11; ++i) r.add_sample(1e-9 + i * 0.5 * 2e-6, FullMode::refuse, false);
  // A constant fractional offset of 2e-6 over the whole record and over the last 2 s.
  EXPECT_NEAR(r.average_frequency(0, 0), 1e6 * (1 + 2e-6), 1e-6);
  EXPECT_NEAR(r.average_frequency(2.0, 0), 1e6 * (1 + 2e-6), 1e-6);
  EXPECT_NEAR(r.average_frequency(1e9, 4), 1e6 * (1 + 2e-6), 1e-6);
}

TEST(PhaseRecord, RebuildAndUndo) {
  PHASE_RECORD r(2.0, 8);
  for (double v : {0.0, 2.0, 6.0, 12.0}) r.add_sample(v, FullMode::refuse, false);
  double* x = r.snapshot();
  x[2] = 4.0;
  r.rebuild_from_phase();
  EXPECT_TRUE(r.is_rebuilt());
  EXPECT_EQ(r.count, 4);
  EXPECT_EQ(r.rates()[2], 1.0);
  EXPECT_EQ(r.raw()[2], 4.0);
  EXPECT_EQ(r.x_sum, 18.0);
  r.swap_buffers();
  EXPECT_EQ(r.x[2], 6.0);
  EXPECT_EQ(r.rates()[2], 2.0);
  r.swap_buffers();  // and back again
  EXPECT_EQ(r.x[2], 4.0);
  r.swap_buffers();

  double* y = r.snapshot_frequency();
  y[1] = 3.0;  // the second point now rises by 6 instead of 2
  r.rebuild_from_frequency();
  EXPECT_EQ(r.x[0], 0.0);
  EXPECT_EQ(r.x[1], 6.0);
  EXPECT_EQ(r.x[3], 16.0);
}

TEST(PhaseRecord, TruncateNeverGrows) {
  PHASE_RECORD r(1.0, 10);
  for (int i = 0; i < 6; ++i) r.add_sample(i, FullMode::refuse, false);
  r.truncate(20);
  EXPECT_EQ(r.capacity, 10);
  r.truncate(6);
  EXPECT_EQ(r.capacity, 6);
  EXPECT_EQ(r.count, 6);
  EXPECT_FALSE(r.add_sample(1, FullMode::refuse, false));
}

TEST(RecordLength, DurationsAndBounds) {
  EXPECT_EQ(record_length_for_duration(3600, 1, 1.0, 7), 3605);
  EXPECT_EQ(record_length_for_duration(100, 0, 1.0, 1), 100);
  EXPECT_EQ(record_length_for_duration(2, 2, 0.5, 1), 240);
  EXPECT_EQ(record_length_for_duration(1, 4, 1.0, 1), 86400);
  EXPECT_EQ(record_length_for_duration(2.5e6, 5, 0.001, 1), 2500);
  EXPECT_EQ(record_length_for_duration(10.5, 1, 1.0, 1), 11);  // halves away from zero

  const int limit = PHASE_RECORD::max_capacity;
  EXPECT_EQ(record_length_for_duration(1e30, 4, 1e-9, 1), limit);
  EXPECT_EQ(record_length_for_duration(1e12, 1, 1e-300, 7), limit - limit % 7);
  EXPECT_EQ(record_length_for_duration(limit - 1.0, 0, 1.0, 7) % 7, 0);
  EXPECT_LE(record_length_for_duration(limit - 1.0, 0, 1.0, 7), limit);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (double bad : {nan, inf, -1.0, 0.0}) {
    EXPECT_EQ(record_length_for_duration(bad, 1, 1.0, 1), 0);
    EXPECT_EQ(record_length_for_duration(10, 1, bad, 1), 0);
  }
}
