// Whole runs of the simulated driver through the host: how each ends, what the user is told,
// which plots stay, and that every run lets go of its thread, context and request exactly once.
#include "sim_harness.h"

#include "model/aux_traces.h"
#include "model/host/setup_requests.h"
#include "model/script_slot.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace {

struct EndCase {
  const char* title;
  std::map<std::string, std::string> options;
  int final_state;
  const char* status;        // expected in the console, or ""
  bool plots_kept;
  int points;                // samples left in the record when kept
};

bool no_wait(WORKER_THREAD& worker, uint32_t) { return worker.ended(); }

constexpr const char* DEAF_AUX = "Deaf Round";

// The rounds of a deaf run the plot took: its phase samples and its aux values.
struct Rounds {
  int samples = -1;
  int aux_values = -1;
  bool operator==(const Rounds&) const = default;
};

void PrintTo(const Rounds& r, std::ostream* out) {
  *out << r.samples << " samples, " << r.aux_values << " aux values";
}

Rounds rounds_taken(SOURCE& plot) {
  SOURCE_LOCK hold(plot);
  const AUX_TRACE* trace = plot.aux_traces.find(DEAF_AUX);
  return {plot.P[0] != nullptr ? plot.P[0]->count : -1, trace != nullptr ? trace->points() : -1};
}

// Runs of the simulated driver that ignore their stop ("Deaf").
class DeafRun : public SimHost {
 protected:
  // Starts a two-channel deaf run with these further options and returns once its first round
  // has reached the second channel's plot; from then on a stop gives the run up at once.
  bool start_deaf(std::map<std::string, std::string> options) {
    options.insert({{"Deaf", "True"}, {"Stability Channel Count", "2"}});
    if (!start(options) || !wait_for([] { return rounds_taken(*source_at_display_position(1)).aux_values == 1; })) {
      return false;
    }
    worker_wait = no_wait;
    last_warning_ms = 0;
    return true;
  }
};

}  // namespace

TEST_F(SimHost, RunsEndAsTheirFinishSays) {
  // "Duration" is in seconds: 100 s at the default interval of 0.1 s is 1000 points.
  const EndCase cases[] = {
      {"complete", {{"Duration", "100"}}, 5, "Acquisition complete", true, 1000},
      {"noise run", {{"Duration", "100"}, {"Noise Run", "True"}}, 5, "Acquisition complete", true, 1000},
      {"ended early", {{"Duration", "100"}, {"Points Delivered", "400"}}, 5, "Acquisition terminated at 400 points",
       true, 400},
      {"no sample", {{"Points Delivered", "0"}}, 8, "Insufficient data was acquired", false, 0},
      {"errors", {{"Finish Code", "6"}, {"Points Delivered", "10"}}, 6, "", true, 10},
      {"time-outs", {{"Finish Code", "7"}, {"Points Delivered", "10"}}, 7, "", true, 10},
      {"failed", {{"Finish Code", "8"}, {"Points Delivered", "10"}}, 8, "", false, 0},
      // A plug-in that ends with errors has told the user already: no second alert for the lost run.
      {"errors, no sample", {{"Finish Code", "6"}, {"Points Delivered", "0"}}, 8, "", false, 0},
      {"time-outs, no sample", {{"Finish Code", "7"}, {"Points Delivered", "0"}}, 8, "", false, 0},
      {"failed, no sample", {{"Finish Code", "8"}, {"Points Delivered", "0"}}, 8, "", false, 0},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.title);
    ConsoleCapture console;
    ASSERT_TRUE(start(c.options));
    SOURCE& owner = *first_plot();
    ASSERT_TRUE(wait_final(owner));
    EXPECT_EQ(reap(owner), c.final_state);
    EXPECT_EQ(owner.pending_event, c.final_state);
    if (c.final_state == 5 && c.points == 1000) {
      EXPECT_EQ(owner.autosave_due, 2);
    }
    const std::string text = console.take();
    if (c.status[0] != '\0') {
      EXPECT_NE(text.find(c.status), std::string::npos) << text;
    } else {
      EXPECT_EQ(text.find("Acquisition complete"), std::string::npos);
      EXPECT_EQ(text.find("Acquisition terminated"), std::string::npos);
      EXPECT_EQ(text.find("Insufficient"), std::string::npos);
    }
    EXPECT_EQ(count_loaded_sources(), c.plots_kept ? 1 : 0);
    if (c.plots_kept) {
      ASSERT_NE(owner.P[0], nullptr);
      EXPECT_EQ(owner.P[0]->count, c.points);
      EXPECT_NEAR(owner.elapsed_seconds(), c.points * 0.1, 1e-9);
    }
    EXPECT_EQ(occurrences(text, "Deleting VXL_ACQ"), 1u);
    EXPECT_EQ(occurrences(text, "Simulated run released"), 1u);
    EXPECT_TRUE(wait_for([&] { return thread_count() <= threads_before; }));
    for (int p = count_loaded_sources() - 1; p >= 0; p--) close_plot_in_order(source_at_display_position(p));
  }
}

TEST_F(SimHost, StopKeepsThePlotAndAbortClosesIt) {
  for (const bool abort : {false, true}) {
    SCOPED_TRACE(abort ? "abort" : "stop");
    ConsoleCapture console;
    ASSERT_TRUE(start({{"Paced", "True"}, {"Duration", "100000"}, {"Sample Interval", "1"}}));
    SOURCE& owner = *first_plot();
    ASSERT_TRUE(wait_for([&] {
      SOURCE_LOCK hold(owner);
      return owner.P[0] != nullptr && owner.P[0]->count > 2;
    }));
    if (abort) {
      VX_set_thread_command(owner.acq, VXL_CMD_ABORT);
      ASSERT_TRUE(wait_final(owner));
    }
    const int state = reap(owner);
    EXPECT_EQ(state, abort ? STATE_FAILED : STATE_COMPLETE);
    EXPECT_EQ(count_loaded_sources(), abort ? 0 : 1);
    const std::string text = console.take();
    EXPECT_EQ(text.find("Forced thread termination"), std::string::npos);
    EXPECT_EQ(occurrences(text, "Deleting VXL_ACQ"), 1u);
    EXPECT_EQ(occurrences(text, "Simulated run released"), 1u);
    EXPECT_TRUE(wait_for([&] { return thread_count() <= threads_before; }));
    if (!abort) close_plot_in_order(&owner);
  }
}

// A script hears of a run's end as soon as its finish is written, while the main loop reaps the
// thread later. A save between the two leaves the plot saved, and a sliding record at its end is
// saved at once; a save while the run still takes samples leaves it unsaved.
TEST_F(SimHost, ASaveBetweenTheFinishAndTheReapLeavesThePlotSaved) {
  const std::string file = (std::filesystem::temp_directory_path() /
                            ("varnex_finished_run_" + std::to_string(getpid()) + ".vxm")).string();
  const struct {
    const char* title;
    std::map<std::string, std::string> options;
  } cases[] = {
      {"a record ended early", {{"Duration", "100"}, {"Points Delivered", "400"}}},
      {"a sliding record at its end",
       {{"Duration", "100"}, {"Stop Condition", "1"}, {"Trace History", "2"}, {"Points Delivered", "1500"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    ConsoleCapture console;
    ASSERT_TRUE(start(c.options));
    SOURCE& owner = *first_plot();
    ASSERT_TRUE(wait_final(owner));
    ASSERT_EQ(owner.command, CMD_ACQUIRE) << "the run is held between its finish and its reap";
    ASSERT_TRUE(owner.save_vxm(file.c_str())) << console.take();
    EXPECT_EQ(owner.unsaved, 0);
    EXPECT_STREQ(owner.path, file.c_str());
    EXPECT_EQ(reap(owner), STATE_COMPLETE);
    EXPECT_EQ(owner.unsaved, 0);
    close_plot_in_order(&owner);
  }

  ASSERT_TRUE(start({{"Paced", "True"}, {"Duration", "100000"}, {"Sample Interval", "1"}}));
  SOURCE& running = *first_plot();
  ASSERT_TRUE(wait_for([&] {
    SOURCE_LOCK hold(running);
    return running.P[0] != nullptr && running.P[0]->count > 2;
  }));
  ASSERT_TRUE(running.save_vxm(file.c_str(), {.quiet = true}));
  EXPECT_EQ(running.unsaved, 1);
  EXPECT_EQ(reap(running), STATE_COMPLETE);
  std::filesystem::remove(file);
}

// A thread that does not answer the stop in time: the host gives it up as failed, and the
// thread, still running, sees its stop from then on; the success it reports later changes
// nothing; its slots stay taken until it returns, and the exit waits for it to let go.
TEST_F(DeafRun, AThreadGivenUpSeesItsStopNeverSucceedsAndIsWaitedForAtExit) {
  ConsoleCapture console;
  ASSERT_TRUE(start_deaf({{"Finish Code", "5"}}));
  SOURCE& owner = *first_plot();
  SOURCE& child = *source_at_display_position(1);
  EXPECT_EQ(reap(owner), STATE_FAILED);
  EXPECT_EQ(owner.pending_event, STATE_FAILED);
  EXPECT_TRUE(owner.worker_lingering());
  EXPECT_EQ(VX_available_slots(), MAX_SOURCES - 2);
  worker_wait = worker_wait_real;
  // What the program's exit does: the thread has let go of its run once the modules are gone.
  unload_plugin_modules();
  EXPECT_FALSE(owner.worker_lingering());
  EXPECT_FALSE(child.worker_lingering());
  EXPECT_EQ(VX_available_slots(), MAX_SOURCES);
  EXPECT_NE(owner.state, STATE_COMPLETE);
  EXPECT_EQ(owner.pending_event, STATE_FAILED);
  const std::string text = console.take();
  EXPECT_NE(text.find("Forced thread termination"), std::string::npos);
  EXPECT_EQ(occurrences(text, "Simulated run sees its stop"), 1u) << text;
  EXPECT_EQ(text.find("Acquisition complete"), std::string::npos) << text;
  EXPECT_EQ(occurrences(text, "Simulated run released"), 1u);
  EXPECT_EQ(occurrences(text, "Deleting VXL_ACQ"), 1u);
  EXPECT_TRUE(wait_for([&] { return thread_count() <= threads_before; }));
}

// A thread given up on that goes on delivering phase samples, aux values and its noise stage,
// written through the addresses it took before: no service reaches its plots, whether they stay
// loaded or close while it writes, and its noise columns outlive the plot until it has ended.
TEST_F(DeafRun, AThreadGivenUpTouchesNoPlotWhileItsPlotsClose) {
  for (const bool close_at_once : {false, true}) {
    SCOPED_TRACE(close_at_once ? "plots closed at once" : "plots kept");
    ConsoleCapture console;
    ASSERT_TRUE(start_deaf({{"Noise Run", "True"}}));
    SOURCE& owner = *first_plot();
    SOURCE& child = *source_at_display_position(1);
    if (close_at_once) {
      EXPECT_EQ(reap(owner), STATE_FAILED);
      EXPECT_EQ(count_loaded_sources(), 0);
    } else {
      EXPECT_EQ(owner.stop_thread(), STATE_FAILED);
    }
    worker_wait = worker_wait_real;
    ASSERT_TRUE(wait_for([&] { return !owner.worker_lingering(); }));
    if (!close_at_once) {
      EXPECT_EQ(rounds_taken(owner), (Rounds{1, 1}));
      EXPECT_EQ(rounds_taken(child), (Rounds{1, 1}));
    }
    const std::string text = console.take();
    EXPECT_EQ(occurrences(text, "Simulated run sees its stop"), 1u) << text;
    EXPECT_EQ(occurrences(text, "Simulated run released"), 1u);
    EXPECT_EQ(occurrences(text, "Deleting VXL_ACQ"), 1u);
    EXPECT_TRUE(wait_for([&] { return thread_count() <= threads_before; }));
    for (int p = count_loaded_sources() - 1; p >= 0; p--) close_plot_in_order(source_at_display_position(p));
  }
}

// Closing a plot of a run gives the run up when its thread does not stop. The thread still locks
// the plots its request names, so the closed plot's slot stays out of use until the thread ends,
// and only then does the next run take it.
TEST_F(DeafRun, ASlotIsTakenByTheNextRunOnlyOnceAThreadGivenUpHasEnded) {
  ConsoleCapture console;
  ASSERT_TRUE(start_deaf({}));
  SOURCE& owner = *first_plot();
  SOURCE& child = *source_at_display_position(1);
  close_plot_in_order(&child);
  worker_wait = worker_wait_real;
  EXPECT_TRUE(child.worker_lingering());
  EXPECT_EQ(VX_available_slots(), MAX_SOURCES - 2);
  ASSERT_TRUE(wait_for([&] { return !owner.worker_lingering(); }));
  EXPECT_EQ(VX_available_slots(), MAX_SOURCES - 1);
  ASSERT_TRUE(start({{"Paced", "True"}, {"Sample Interval", "1"}}));
  ASSERT_EQ(source_at_display_position(1), &child);
  ASSERT_TRUE(wait_for([&] {
    SOURCE_LOCK hold(child);
    return child.P[0] != nullptr && child.P[0]->count > 2;
  }));
  EXPECT_EQ(reap(child), STATE_COMPLETE);
}

TEST_F(SimHost, DeferredRunWaitsForTheTrigger) {
  INI_defer_start = 1;
  INI_defer_secs = 10;
  ConsoleCapture console;
  ASSERT_TRUE(start({{"Duration", "100"}}));
  SOURCE& owner = *first_plot();
  ASSERT_TRUE(wait_for([&] { return owner.state == STATE_AWAITING_TRIGGER; }));
  {
    SOURCE_LOCK hold(owner);
    EXPECT_NE(owner.pending_event, STATE_AWAITING_TRIGGER);
  }
  FakeClock::mjd = FakeClock::mjd + 0.5 / 86400;
  ASSERT_TRUE(wait_for([&] {
    std::lock_guard<GUI_SAFE_LOCK> hold(app_lock);
    return std::strstr(status_text, "or wait 10 seconds") != nullptr;
  }));
  trigger_count++;
  ASSERT_TRUE(wait_final(owner));
  EXPECT_EQ(reap(owner), STATE_COMPLETE);
  close_plot_in_order(&owner);

  // The delay runs out on the injected clock.
  ASSERT_TRUE(start({{"Duration", "100"}}));
  SOURCE& second = *first_plot();
  ASSERT_TRUE(wait_for([&] { return second.state == STATE_AWAITING_TRIGGER; }));
  FakeClock::mjd = FakeClock::mjd + 11.0 / 86400;
  ASSERT_TRUE(wait_final(second));
  EXPECT_EQ(reap(second), STATE_COMPLETE);
  close_plot_in_order(&second);
}

TEST_F(SimHost, ScriptBoundRunIsNeverHeld) {
  INI_defer_start = 1;
  SCRIPT_SLOT& slot = script_slots[0];
  slot.in_use = 1;
  ASSERT_TRUE(start({{"Duration", "100"}}, &slot));
  SOURCE& owner = *first_plot();
  EXPECT_EQ(owner.script, &slot);
  EXPECT_EQ(slot.bound_plot, &owner);
  ASSERT_TRUE(wait_final(owner));
  EXPECT_EQ(reap(owner), STATE_COMPLETE);
  close_plot_in_order(&owner);
  SCRIPT_SLOT::reset(&slot);
}

TEST_F(SimHost, CrossRunNeedsAPlotPerChannelWhenAsked) {
  ConsoleCapture console;
  // Six plots taken: three free slots for a four-channel run with a plot per channel.
  for (int i = 0; i < 6; i++) {
    ASSERT_TRUE(start({{"Points Delivered", "5"}, {"Duration", "5"}}));
  }
  for (int i = 0; i < 6; i++) {
    SOURCE& s = *source_at_display_position(i);
    ASSERT_TRUE(wait_final(s));
    reap(s);
  }
  console.take();
  last_warning_ms = 0;
  EXPECT_FALSE(start({{"Stability Channel Count", "4"},
                      {"Cross Stability Metrics", "True"},
                      {"Secondary Stability Plots", "True"}}));
  EXPECT_EQ(count_loaded_sources(), 6);
  EXPECT_NE(console.take().find("Too many plots -- must close or delete at least 1 first"), std::string::npos);
  EXPECT_TRUE(wait_for([&] { return thread_count() <= threads_before; }));

  // Without a plot per channel the cross run takes one plot with two records.
  ASSERT_TRUE(start({{"Stability Channel Count", "4"}, {"Cross Stability Metrics", "True"}, {"Duration", "10"}}));
  EXPECT_EQ(count_loaded_sources(), 7);
  SOURCE& cross = *source_at_display_position(6);
  EXPECT_EQ(cross.n_records, 2);
  ASSERT_TRUE(wait_final(cross));
  EXPECT_EQ(reap(cross), STATE_COMPLETE);
}

TEST_F(SimHost, SetupRequestsAreAnsweredByTheRunThread) {
  SCRIPT_SLOT& slot = script_slots[2];
  slot.in_use = 1;
  slot.has_setup_handler = 1;
  ASSERT_TRUE(start({{"Setup Phase", "True"}, {"Duration", "50"}, {"Input Freq", "5000000"}}, &slot));
  SOURCE& owner = *first_plot();
  ASSERT_TRUE(wait_for([&] { return owner.state == STATE_SETUP; }));
  {
    SOURCE_LOCK hold(owner);
    EXPECT_EQ(owner.pending_event, STATE_SETUP);
  }
  ASSERT_TRUE(post_setup_request(owner, 1, 0, -300, "Input Freq"));
  SETUP_MAILBOX reply{};
  ASSERT_TRUE(wait_for([&] { return take_setup_reply(owner, &reply); }));
  EXPECT_STREQ(reply.reply, "5000000");
  EXPECT_EQ(reply.failure, 0);
  ASSERT_TRUE(post_setup_request(owner, 4, 0, -300, nullptr));
  ASSERT_TRUE(wait_for([&] { return take_setup_reply(owner, &reply); }));
  EXPECT_EQ(reply.value, 5000000);
  {
    std::lock_guard<std::mutex> mail(owner.mailbox_lock);
    owner.setup_open = 0;   // the script ends the setup phase
  }
  ASSERT_TRUE(wait_final(owner));
  EXPECT_EQ(reap(owner), STATE_COMPLETE);
  close_plot_in_order(&owner);
  SCRIPT_SLOT::reset(&slot);
}
