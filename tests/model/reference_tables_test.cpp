// The estimators against deviation tables published by an independent analysis program.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

#include "model/estimator_harness.h"
#include "model/ref_tables.h"

namespace {

// Streams the data set sample by sample through estimators of the given density, as the intake
// would: tau0 1, one window over the whole record, no unwrapping, bin threshold 1.
std::unique_ptr<StreamedMeasurement> stream(const std::vector<double>& phase, int density) {
  DEVIATION_SETUP setup;
  setup.trace_window = static_cast<int>(phase.size());
  setup.bin_density = density;
  setup.bin_threshold = 1;
  auto run = std::make_unique<StreamedMeasurement>(setup.trace_window, setup, 0);
  // Every sample less the first keeps the numbers small, which limits rounding.
  for (double x : phase) run->add(x - phase.front());
  return run;
}


}  // namespace

TEST(ReferenceTables, EveryPublishedRowIsReproduced) {
  ScopedEstimatorSettings settings(false, true);
  std::string error;
  const std::vector<RefDataSet> sets = load_ref_data_sets(ref_data_folder(), &error);
  EXPECT_EQ(error, "");
  ASSERT_FALSE(sets.empty()) << "no data set in " << ref_data_folder();

  for (const RefDataSet& set : sets) {
    SCOPED_TRACE(set.name);
    EXPECT_FALSE(set.tables.empty()) << set.name << " has no table";
    ASSERT_GT(set.phase.size(), 1u) << set.name;
    std::set<int> densities;
    for (const RefTable& table : set.tables) densities.insert(table.density);
    std::map<int, std::unique_ptr<StreamedMeasurement>> runs;
    for (int d : densities) runs[d] = stream(set.phase, d);

    const RefLookup lookup = [&](RefKind kind, int density, int m) -> std::optional<RefResult> {
      const std::optional<DEVIATION_BIN> bin = bin_at(estimator(runs[density]->tables, kind), m);
      if (!bin) return std::nullopt;
      return RefResult{bin->sigma, bin->n};
    };
    for (const std::string& difference : compare_with_tables(set, lookup)) {
      ADD_FAILURE() << difference;
    }
  }
}
