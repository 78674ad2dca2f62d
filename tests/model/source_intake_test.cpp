// Samples entering a slot through its intake, as a user's measurement is set up.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>

#include "model/estimator_harness.h"
#include "model/ref_tables.h"
#include "model/slot_measurement.h"
#include "model/source.h"

TEST(SourceIntake, PublishedTablesAreReproducedThroughTheIntake) {
  ScopedEstimatorSettings settings(false, true);
  std::string error;
  const std::vector<RefDataSet> sets = load_ref_data_sets(ref_data_folder(), &error);
  EXPECT_EQ(error, "");
  ASSERT_FALSE(sets.empty());
  for (const RefDataSet& set : sets) {
    SCOPED_TRACE(set.name);
    const int n = static_cast<int>(set.phase.size());
    std::set<int> densities;
    for (const RefTable& table : set.tables) densities.insert(table.density);
    std::map<int, std::unique_ptr<SOURCE>> plots;
    for (int d : densities) {
      plots[d] = measurement(n, d);
      SOURCE& s = *plots[d];
      ASSERT_EQ(s.record_length, n);
      SOURCE_LOCK hold(s);
      for (double x : set.phase) s.add_phase(x - set.phase.front());
      ASSERT_EQ(s.P[0]->count, n);
    }
    const RefLookup lookup = [&](RefKind kind, int density, int m) -> std::optional<RefResult> {
      const std::optional<DEVIATION_BIN> bin = bin_at(estimator(plots[density]->deviations, kind), m);
      if (!bin) return std::nullopt;
      return RefResult{bin->sigma, bin->n};
    };
    for (const std::string& difference : compare_with_tables(set, lookup)) ADD_FAILURE() << difference;
  }
}

TEST(SourceIntake, RefusedSampleDoesNotAdvanceTheEstimators) {
  auto s = measurement(8, 0);
  SOURCE_LOCK hold(*s);
  for (int i = 0; i < 8; i++) s->add_phase(i % 2 ? 1e-9 : -1e-9);
  const ADEV_ARRAY& adev = *s->deviations.ADEV[0];
  int pos = adev.pos();
  double slides = adev.slides();
  s->add_phase(5e-9);   // the record is full and complete
  EXPECT_EQ(s->P[0]->count, 8);
  EXPECT_EQ(adev.pos(), pos);
  EXPECT_EQ(adev.slides(), slides);
  EXPECT_EQ(slides, 0);
}

TEST(SourceIntake, TimestampsAcrossAWrap) {
  auto s = measurement(4, 0);
  s->tau0 = 0.2;
  SOURCE_LOCK hold(*s);
  s->add_timestamp(0.9, 1.0);
  s->add_timestamp(0.1, 1.0);
  EXPECT_NEAR(s->timestamp_sum, 0.2, 1e-12);
  EXPECT_NEAR(s->P[0]->raw()[1], 0.0, 1e-12);
}

TEST(SourceIntake, FractionalFrequencyWithoutInputFrequencyIntegratesIntoPhase) {
  auto s = measurement(4, 0);
  s->frac_freq_scale = 2;
  SOURCE_LOCK hold(*s);
  ASSERT_LT(s->input_freq, 0);
  s->add_fractional_frequency(1e-9);
  s->add_fractional_frequency(3e-9);
  EXPECT_NEAR(s->P[0]->x[0], 2e-9, 1e-20);
  EXPECT_NEAR(s->P[0]->x[1], 8e-9, 1e-20);
}

TEST(SourceIntake, FractionalFrequencyWithInputFrequency) {
  auto s = measurement(4, 0);
  s->set_input_frequency(10e6);
  SOURCE_LOCK hold(*s);
  s->add_fractional_frequency(1e-9);
  s->add_fractional_frequency(1e-9);
  EXPECT_NEAR(s->P[0]->x[1], 2e-9, 1e-15);
}

TEST(SourceIntake, FirstFrequencyBecomesTheInputFrequency) {
  auto s = measurement(4, 0);
  SOURCE_LOCK hold(*s);
  s->add_frequency(5e6);
  s->add_frequency(5e6 * (1 + 1e-8));
  EXPECT_EQ(s->input_freq, 5e6);
  EXPECT_NEAR(s->P[0]->x[1], 1e-8, 1e-15);
}

TEST(SourceIntake, ZeroFirstFrequencyKeepsThePhaseUsable) {
  auto s = measurement(4, 0);
  SOURCE_LOCK hold(*s);
  s->add_frequency(0);
  s->add_frequency(5e6);
  s->add_frequency(5e6 * (1 + 1e-8));
  EXPECT_EQ(s->P[0]->x[0], 0);
  EXPECT_EQ(s->P[0]->x[1], 0);
  EXPECT_NEAR(s->P[0]->x[2], 1e-8, 1e-15);
}
