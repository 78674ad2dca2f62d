// Whole Nordane runs, in the real host, of a simulated 6640A that never echoes the session token:
// a run bound to a script ends failed once the token has been out as long as the unit's first
// transfer may take, and a stop while it waits ends it failed too, so the script's done event
// reports failure either way (state 8 in the pending event word).
#include "model/script_slot.h"
#include "nordane_harness.h"

namespace {

class NordaneSilentUnit : public NordaneHost {
 protected:
  // Starts a stability run of a unit that never echoes the token, bound to a script.
  SOURCE& start_run() {
    slot.in_use = 1;
    plug("decimation 3300\nfault no_echo\n");
    started = bus_seconds();
    EXPECT_TRUE(start({{"Decimation", "3300"}, {"Measure PM Noise", "False"}, {"Measure AM Noise", "False"}}, &slot));
    return *first_plot();
  }

  // The run, stopped or ended, failed: the script's done event says so; the console's text.
  std::string expect_failed(SOURCE& s) {
    EXPECT_EQ(s.stop_thread(), STATE_FAILED);
    {
      SOURCE_LOCK hold(s);
      EXPECT_EQ(s.pending_event, STATE_FAILED);
    }
    const std::string text = console.take();
    EXPECT_EQ(text.find("Acquisition complete"), std::string::npos) << text;
    close_plots();
    SCRIPT_SLOT::reset(&slot);
    return text;
  }

  SCRIPT_SLOT& slot = script_slots[3];
  ConsoleCapture console;
  double started = 0;
};

}  // namespace

TEST_F(NordaneSilentUnit, FailsAScriptBoundRunWithinTheBound) {
  SOURCE& s = start_run();
  wait_run(s, [] { return false; });
  const double waited = bus_seconds() - started;
  const std::string text = expect_failed(s);
  EXPECT_NE(text.find("The instrument did not echo session token 0x42 within 7 seconds"), std::string::npos) << text;
  // The bound, and the unit's start before it.
  EXPECT_GE(waited, 7.0);
  EXPECT_LT(waited, 14.0);
}

TEST_F(NordaneSilentUnit, AStopWhileTheTokenIsAwaitedFailsAScriptBoundRun) {
  SOURCE& s = start_run();
  ASSERT_TRUE(wait_for([&] { return bus_seconds() - started > 2.0; }));
  EXPECT_NE(expect_failed(s).find("Aborted"), std::string::npos);
}
