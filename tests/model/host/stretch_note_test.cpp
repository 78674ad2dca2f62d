// A run of either instrument, in the real host, whose simulator is held while it makes each of
// its transfers (as a busy machine or a stopped program holds it), so that the stream runs slower
// than real time: a run that completes says so on its last status line beside its completion, in
// words true of both causes; a run that fails keeps its failure there.
#include "calvaro_harness.h"
#include "nordane_harness.h"

namespace {

struct HELD_CASE {
  const char* name;
  const SIMULATED_INSTRUMENT* instrument;
  const char* shipped_table;
  const char* scenario;
  const char* unit;           // as the note names it
  const char* failure;        // the run's failure, null for a run that completes
};

void PrintTo(const HELD_CASE& c, std::ostream* out) { *out << c.name; }

class SimulatorHeld : public InstrumentHost, public ::testing::WithParamInterface<HELD_CASE> {
 protected:
  SimulatorHeld() : InstrumentHost(*GetParam().instrument) {}
};

TEST_P(SimulatorHeld, TheLastStatusLineSaysWhyTheRunTookLonger) {
  const HELD_CASE& c = GetParam();
  plug(c.scenario);
  write_shipped_table(c.shipped_table);
  ConsoleCapture console;
  ASSERT_TRUE(start({{"Duration Type", "1"}, {"Duration", "5"}, {"Measure Stability", "True"}}));
  SOURCE& s = *first_plot();
  ASSERT_TRUE(wait_run(s, [&] { return s.state >= STATE_COMPLETE; })) << console.take();
  // Joined, the run's thread has said its last.
  EXPECT_EQ(s.stop_thread(), c.failure ? STATE_FAILED : STATE_COMPLETE);
  const std::string text = console.take(), last = status_text;
  const std::string note = std::string("The simulated ") + c.unit + " ran ";
  EXPECT_NE(text.find(note), std::string::npos) << text;
  EXPECT_NE(text.find("times slower than real time"), std::string::npos) << text;
  EXPECT_NE(text.find("s): the machine was busy, or the program was held stopped"), std::string::npos) << text;
  if (c.failure) {
    EXPECT_NE(last.find(c.failure), std::string::npos) << last;
    EXPECT_EQ(last.find(note), std::string::npos) << last;
  } else {
    EXPECT_EQ(last.rfind("Acquisition complete", 0), 0u) << last;
    EXPECT_NE(last.find(note), std::string::npos) << last;
  }
}

INSTANTIATE_TEST_SUITE_P(
    BothInstruments, SimulatorHeld,
    ::testing::Values(HELD_CASE{"calvaro", &SIMULATED_CALVARO, "DEFAULT_77300A_PN.TXT", "held=40\nheld_ms=100\n", "77300A",
                                nullptr},
                      HELD_CASE{"nordane", &SIMULATED_NORDANE, "DEFAULT_NORDANE_PN.TXT", "fault held 1500\nfault held_ms 20\n",
                                "6640A", nullptr}),
    [](const ::testing::TestParamInfo<HELD_CASE>& info) { return std::string(info.param.name); });

}  // namespace
