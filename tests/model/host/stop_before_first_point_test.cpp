// A run of either instrument, in the real host, stopped after its set-up but before it held a
// point: held at the start gate of a deferred start until the stop comes, it ends aborted, as a
// stop during the set-up ends it, never complete with nothing to save.
#include <fstream>
#include <sstream>

#include "calvaro_harness.h"
#include "nordane_harness.h"

namespace {

std::string file_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct STOP_CASE {
  const SIMULATED_INSTRUMENT* instrument;
  const char* shipped_table;
  bool stability;
};

std::string case_name(const STOP_CASE& c) {
  return std::string(c.instrument->sim_model) + (c.stability ? "Stability" : "NoiseOnly");
}
void PrintTo(const STOP_CASE& c, std::ostream* out) { *out << case_name(c); }

class StopBeforeTheFirstPoint : public InstrumentHost, public ::testing::WithParamInterface<STOP_CASE> {
 protected:
  StopBeforeTheFirstPoint() : InstrumentHost(*GetParam().instrument) {}
  void SetUp() override {
    InstrumentHost::SetUp();
    saved_defer = {INI_defer_start, INI_defer_secs};
    // The gate holds every run until a trigger that never comes.
    INI_defer_start = 1;
    INI_defer_secs = 0;
  }
  void TearDown() override {
    INI_defer_start = saved_defer.first;
    INI_defer_secs = saved_defer.second;
    InstrumentHost::TearDown();
  }
  std::pair<int32_t, double> saved_defer;
};

TEST_P(StopBeforeTheFirstPoint, EndsTheRunAborted) {
  const STOP_CASE& c = GetParam();
  plug("");
  write_table(file_text(std::string(VARNEX_SOURCE_DIR "/data/Segment tables/") + c.shipped_table));
  ConsoleCapture console;
  ASSERT_TRUE(start({{"Measure Stability", c.stability ? "True" : "False"}}));
  SOURCE& s = *first_plot();
  ASSERT_TRUE(wait_run(s, [&] { return s.state == STATE_AWAITING_TRIGGER; })) << console.take();
  EXPECT_EQ(s.stop_thread(), STATE_FAILED);
  const std::string text = console.take();
  EXPECT_NE(text.find("Aborted"), std::string::npos) << text;
  EXPECT_EQ(text.find("Acquisition complete"), std::string::npos) << text;
  EXPECT_EQ(text.find("Insufficient data was acquired"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(BothInstruments, StopBeforeTheFirstPoint,
                         ::testing::Values(STOP_CASE{&SIMULATED_NORDANE, "DEFAULT_NORDANE_PN.TXT", true},
                                           STOP_CASE{&SIMULATED_NORDANE, "DEFAULT_NORDANE_PN.TXT", false},
                                           STOP_CASE{&SIMULATED_CALVARO, "DEFAULT_77300A_PN.TXT", true},
                                           STOP_CASE{&SIMULATED_CALVARO, "DEFAULT_77300A_PN.TXT", false}),
                         [](const ::testing::TestParamInfo<STOP_CASE>& info) { return case_name(info.param); });

}  // namespace
