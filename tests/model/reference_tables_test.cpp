// The estimators against deviation tables published by an independent analysis program.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>

#include <unistd.h>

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

TEST(ReferenceTables, NumbersWithALeadingPlusAreRead) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("varnex_ref_plus_" + std::to_string(getpid()));
  fs::create_directories(folder / "signed");
  std::ofstream(folder / "signed" / "phase.txt") << "+2.97E-007\n-1.5e-8\n+0\n";
  std::ofstream(folder / "signed" / "oadev_octave.txt")
      << "+1 +1.0 +2 +0 +0 +2.97E-007\n2 1 +1 0 0 +1.5e-8\n";
  std::string error;
  const std::vector<RefDataSet> sets = load_ref_data_sets(folder.string(), &error);
  fs::remove_all(folder);
  EXPECT_EQ(error, "");
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].phase, (std::vector<double>{2.97e-7, -1.5e-8, 0.0}));
  ASSERT_EQ(sets[0].tables.size(), 1u);
  ASSERT_EQ(sets[0].tables[0].rows.size(), 2u);
  EXPECT_EQ(sets[0].tables[0].rows[0].count, 2);
  EXPECT_DOUBLE_EQ(sets[0].tables[0].rows[0].value, 2.97e-7);
}

TEST(ReferenceTables, SignsThatAreNotOneNumberAreRefused) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("varnex_ref_bad_" + std::to_string(getpid()));
  fs::create_directories(folder / "bad");
  std::ofstream(folder / "bad" / "phase.txt") << "+-1\n+\n1\n";
  std::string error;
  const std::vector<RefDataSet> sets = load_ref_data_sets(folder.string(), &error);
  fs::remove_all(folder);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].phase, std::vector<double>{1.0});
  EXPECT_NE(error.find("malformed sample \"+-1\""), std::string::npos);
  EXPECT_NE(error.find("malformed sample \"+\""), std::string::npos);
}
