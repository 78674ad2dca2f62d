// The bundled sample measurement, data/samples/tic_noise_floor.vxm: our writer's file of the
// time-interval counter noise-floor readings in tests/fixtures/ref/stable32/tic/phase.txt.
// The test writes it again and compares; with VARNEX_REGENERATE_SAMPLES set it rewrites the
// bundled file instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/console_capture.h"
#include "model/phase_record.h"
#include "model/source.h"
#include "model/vxm_test_support.h"
#include "tree_paths.h"

namespace {

constexpr const char* kSampleName = "tic_noise_floor.vxm";

std::vector<double> counter_readings()
{
  std::ifstream in(std::string(VARNEX_FIXTURES_DIR) + "/ref/stable32/tic/phase.txt");
  std::vector<double> x;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] != '#') x.push_back(std::strtod(line.c_str(), nullptr));
  }
  return x;
}

void fill_sample(SOURCE& s, const std::vector<double>& x)
{
  const char* notes = "1 PPS into both inputs through a tee, hydrogen-maser reference";
  s.attributes.addstr("Trace", nullptr, "Time-interval counter noise floor", 0x05000001, 0);
  s.attributes.addstr("Notes", nullptr, notes, 0x0A000001, 0);
  s.attributes.addstr("Instrument", nullptr, "Time-interval counter", 0xE6000001, 0);
  s.attributes.addstr("Time/Date", nullptr, "2015-03-27", 0xC8000000, 0);
  s.attributes.adddbl("MJD", nullptr, "57108", 0xCD400000, 0);
  s.attributes.adddbl("Sample Interval", nullptr, "1", 0x32200040, 0);
  s.attributes.addnum("Data Type", nullptr, "0", 0, 0);
  s.attributes.addbool("Unwrapped", nullptr, "True", 0, 0);
  s.attributes.addnum("Duration Type", nullptr, "0", 0, 0);
  s.attributes.adddbl("Duration", nullptr, std::to_string(x.size()).c_str(), 0x3C001001, 0);
  s.attributes.addnum("Trace History", nullptr, "1", 0x50000000, 0);
  s.attributes.addnum("Bin Density", nullptr, "29", 0x5A000000, 0);
  s.attributes.addnum("Bin Threshold", nullptr, "4", 0x5F000000, 0);
  s.apply_attributes(false);
  s.n_records = 1;
  s.record_length = static_cast<int>(x.size());
  ASSERT_TRUE(s.create_phase_records());
  for (double v : x) s.P[0]->add_sample(v, FullMode::refuse, false);
}

// Saves into the folder under the bare file name, so that the header names no folder.
bool save_in(SOURCE& s, const std::filesystem::path& folder)
{
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  const bool ok = s.save_vxm(kSampleName, {.quiet = true});
  std::filesystem::current_path(previous);
  return ok;
}

}  // namespace

TEST(SampleMeasurement, WriterRebuildsTheBundledFile)
{
  ConsoleCapture quiet;
  const std::vector<double> x = counter_readings();
  ASSERT_EQ(x.size(), 55688u);
  auto s = std::make_unique<SOURCE>();
  fill_sample(*s, x);
  const std::filesystem::path bundled = std::filesystem::path(VARNEX_SOURCE_DIR) / "data/samples";
  if (std::getenv("VARNEX_REGENERATE_SAMPLES") != nullptr) {
    std::filesystem::create_directories(bundled);
    ASSERT_TRUE(save_in(*s, bundled));
  }
  ScratchFolder dir;
  ASSERT_TRUE(save_in(*s, dir.folder));
  EXPECT_TRUE(read_bytes(dir.path(kSampleName)) == read_bytes((bundled / kSampleName).string()));
}

TEST(SampleMeasurement, LoadsWithEveryReading)
{
  ConsoleCapture quiet;
  const std::vector<double> x = counter_readings();
  auto s = std::make_unique<SOURCE>();
  const std::string path = std::string(VARNEX_SOURCE_DIR) + "/data/samples/" + kSampleName;
  ASSERT_EQ(load_threaded(*s, path), STATE_COMPLETE);
  ASSERT_EQ(s->P[0]->count, static_cast<int>(x.size()));
  for (size_t i = 0; i < x.size(); ++i) ASSERT_EQ(s->P[0]->x[i], x[i]) << i;
  EXPECT_DOUBLE_EQ(s->tau0, 1);
  s->close();
}
