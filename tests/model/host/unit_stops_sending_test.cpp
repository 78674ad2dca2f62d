// A run of either instrument whose unit sends no data, from the start or once its first transfer
// came (the 6640A's first of the run's stream, the 77300A's first of its set-up's input
// measurement), long before the run's first point: the run ends failed with its transfer time-out
// said, within the waits its stream allows (a first wait, the reset of the data path, a second
// wait), and holds no point.
#include "calvaro_harness.h"
#include "nordane_harness.h"

namespace {

struct STOPPED_CASE {
  const char* name;
  const SIMULATED_INSTRUMENT* instrument;
  const char* shipped_table;
  const char* scenario;  // the packet the unit's stream stops at
  const char* message;
};

void PrintTo(const STOPPED_CASE& c, std::ostream* out) { *out << c.name; }

class UnitStopsSending : public InstrumentHost, public ::testing::WithParamInterface<STOPPED_CASE> {
 protected:
  UnitStopsSending() : InstrumentHost(*GetParam().instrument) {}
};

TEST_P(UnitStopsSending, EndsTheRunFailedWithItsTimeOutWithinTheStreamsWaits) {
  const STOPPED_CASE& c = GetParam();
  plug(c.scenario);
  write_shipped_table(c.shipped_table);
  ConsoleCapture console;
  const double started = bus_seconds();
  ASSERT_TRUE(start({{"Measure Stability", "True"}}));
  SOURCE& s = *first_plot();
  // The set-up takes a few seconds of bus time, the 77300A's input measurement waits a second
  // for its data, and the stream's two waits take 2 s each (the reset between them pauses on the
  // host's clock, which takes no bus time here): a run still going after 15 s waits on.
  const auto ended = [&] { return s.state >= STATE_COMPLETE || bus_seconds() - started > 15; };
  ASSERT_TRUE(wait_run(s, ended)) << console.take();
  const double took = bus_seconds() - started;
  // The run's thread prints its end after it set the state: it has ended before the console is read.
  EXPECT_EQ(s.stop_thread(), STATE_FAILED) << "ended after " << took << " s\n" << console.take();
  const std::string text = console.take();
  SOURCE_LOCK hold(s);
  EXPECT_EQ(s.P[0] != nullptr ? s.P[0]->count : 0, 0) << text;
  EXPECT_NE(text.find(c.message), std::string::npos) << text;
  EXPECT_EQ(text.find("Acquisition complete"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(
    BothInstruments, UnitStopsSending,
    ::testing::Values(
        STOPPED_CASE{"nordaneFromTheStart", &SIMULATED_NORDANE, "DEFAULT_NORDANE_PN.TXT", "fault stall 0\n",
                    "Error: Timed out waiting for data transfer"},
        STOPPED_CASE{"nordaneAfterItsFirstTransfer", &SIMULATED_NORDANE, "DEFAULT_NORDANE_PN.TXT", "fault stall 2000\n",
                    "Error: Timed out waiting for data transfer"},
        STOPPED_CASE{"calvaroFromTheStart", &SIMULATED_CALVARO, "DEFAULT_77300A_PN.TXT", "stall=0\n",
                    "Timed out waiting for data transfer ("},
        STOPPED_CASE{"calvaroAfterItsFirstTransfer", &SIMULATED_CALVARO, "DEFAULT_77300A_PN.TXT", "stall=2000\n",
                    "Timed out waiting for data transfer ("}),
    [](const ::testing::TestParamInfo<STOPPED_CASE>& info) { return std::string(info.param.name); });

}  // namespace
