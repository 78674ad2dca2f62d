// Acquisition events from the plots' pending words, EventTimer on the ticks that draw, and the
// script timers, on a hand-driven clock with plots set up by the test.
#include "script_test_support.h"

#include "core/fake_clocks.h"
#include "shell/window_messages.h"

namespace {

class ScriptEvents : public ScriptTest {
protected:
    // Events are appended to the global text "seen".
    static constexpr const char* RECORDER =
        "var seen = '';\n"
        "function EventAcqSetup(v) { seen += 'setup' + v + ' ' }\n"
        "function EventAcqTriggered(v) { seen += 'triggered' + v + ' ' }\n"
        "function EventAcqDone(v, ok) { seen += 'done' + v + ok + ' ' }\n"
        "function EventTimer(v) { seen += 'timer' + v + ' ' }\n";

    // A loaded plot that heads a run started by the script.
    SOURCE& run_plot(int slot, SCRIPT_SLOT& script, int user_value)
    {
        SOURCE& plot = add_plot(slot);
        plot.script = &script;
        plot.script_value = user_value;
        return plot;
    }

    static std::string seen(SCRIPT_SLOT& slot) { return eval(slot, "seen"); }
};

TEST_F(ScriptEvents, OnlyTheLastPendingStateIsDelivered)
{
    SCRIPT_SLOT& slot = live_script(RECORDER);
    SOURCE& plot = run_plot(0, slot, 7);
    plot.setup_open = 1;
    plot.pending_event = STATE_SETUP;
    plot.pending_event = STATE_WORKING;   // the run went on before the loop came round
    dispatch_script_events();
    EXPECT_EQ(seen(slot), "triggered7 ");
    EXPECT_EQ(plot.pending_event, 0);
}

TEST_F(ScriptEvents, FinalStatesGiveDoneWithTheirSuccess)
{
    SCRIPT_SLOT& slot = live_script(RECORDER);
    SOURCE& plot = run_plot(0, slot, 3);
    for (int state : {5, 6, 7, 8}) {
        plot.pending_event = state;
        dispatch_script_events();
    }
    EXPECT_EQ(seen(slot), "done3true done3false done3false done3false ");
}

TEST_F(ScriptEvents, StartingAndAwaitingTheTriggerStayPendingAndLeaveNoLockHeld)
{
    SCRIPT_SLOT& slot = live_script(RECORDER);
    SOURCE& plot = run_plot(0, slot, 1);
    for (int state : {STATE_STARTING, STATE_AWAITING_TRIGGER}) {
        plot.pending_event = state;
        dispatch_script_events();
        dispatch_script_events();
        EXPECT_EQ(plot.pending_event, state);
        EXPECT_EQ(plot.lock_count, 0) << "the nesting counter is lowered on every path";
    }
    EXPECT_EQ(seen(slot), "");
}

TEST_F(ScriptEvents, SetupNeedsTheOpenPhaseAndAHandler)
{
    SCRIPT_SLOT& slot = live_script(RECORDER);
    SOURCE& plot = run_plot(0, slot, 2);
    plot.pending_event = STATE_SETUP;
    dispatch_script_events();
    EXPECT_EQ(seen(slot), "") << "setup phase closed";
    plot.setup_open = 1;
    plot.pending_event = STATE_SETUP;
    dispatch_script_events();
    EXPECT_EQ(seen(slot), "setup2 ");

    SCRIPT_SLOT& without = live_script("var seen = '';", "nohandler.js");
    EXPECT_FALSE(without.has_setup_handler);
    SOURCE& other = run_plot(1, without, 4);
    other.setup_open = 1;
    other.pending_event = STATE_SETUP;
    dispatch_script_events();
    EXPECT_EQ(other.pending_event, 0);
}

TEST_F(ScriptEvents, AFailedRunSeesDoneBeforeItsPlotsClose)
{
    SCRIPT_SLOT& slot = live_script("var seen = '';\n"
                                    "function EventAcqDone(v, ok) {\n"
                                    "  try { ScriptBindToPlot(0); seen = 'open ' + ok } catch (e) { seen = 'closed' }\n"
                                    "}\n");
    SOURCE& plot = run_plot(0, slot, 9);
    plot.hSourceThread = run_ending_in(plot, STATE_FAILED);
    plot.pending_event = STATE_FAILED;
    close_failed_acquisitions();
    EXPECT_EQ(seen(slot), "open false");
    EXPECT_FALSE(plot.in_use);
}

// EventAcqDone comes as soon as the run's finish is written, before the main loop reaps its
// thread: the handler's save leaves the plot saved.
TEST_F(ScriptEvents, ASaveFromEventAcqDoneLeavesThePlotSaved)
{
    SCRIPT_SLOT& slot = live_script("function EventAcqDone(v, ok) { FileSave('" + folder.folder.string() + "', 'done.vxm') }\n");
    SOURCE& plot = run_plot(0, slot, 1);
    slot.bound_plot = &plot;
    plot.n_records = 1;
    plot.record_length = 10;
    ASSERT_TRUE(plot.create_phase_records());
    plot.P[0]->add_sample(0, FullMode::refuse, false);
    plot.unsaved = 1;
    plot.hSourceThread = run_ending_in(plot, STATE_COMPLETE);
    plot.state = STATE_COMPLETE;
    plot.pending_event = STATE_COMPLETE;
    dispatch_script_events();
    EXPECT_EQ(plot.command, CMD_ACQUIRE) << "the thread is not reaped yet";
    EXPECT_STREQ(plot.path, folder.path("done.vxm").c_str());
    EXPECT_EQ(plot.unsaved, 0);
}

TEST_F(ScriptEvents, EqualPeriodsFireOnOneTick)
{
    SCRIPT_SLOT& a = live_script(RECORDER + std::string("function EventRunScript() { TimeSetTimer(1000) }"), "a.js");
    SCRIPT_SLOT& b = live_script(RECORDER + std::string("function EventRunScript() { TimeSetTimer(1000) }"), "b.js");
    run_plot(0, a, 1);
    run_plot(1, b, 2);
    now_us += 400'000;
    eval(b, "TimeSetTimer(1000)");   // b's due time joins a's
    EXPECT_EQ(b.timer_due_us, a.timer_due_us);
    deliver_script_timer_events(now_us, now_us);
    EXPECT_EQ(seen(a), "timer1 ");
    EXPECT_EQ(seen(b), "timer2 ");
    EXPECT_EQ(a.timer_due_us, now_us + 1'000'000);
    deliver_script_timer_events(now_us + 999'999, now_us + 999'999);
    EXPECT_EQ(seen(a), "timer1 ") << "not due yet";
}

TEST_F(ScriptEvents, APersistentTimerCallsWithZeroAndAnotherStopsAndItsScriptGoes)
{
    SCRIPT_SLOT& kept = live_script(RECORDER + std::string("function EventRunScript() { TimeSetTimer(500, true) }"), "k.js");
    SCRIPT_SLOT& lapsed = live_script(RECORDER + std::string("function EventRunScript() { TimeSetTimer(500) }"), "l.js");
    deliver_script_timer_events(now_us, now_us);
    EXPECT_EQ(seen(kept), "timer0 ");
    EXPECT_EQ(seen(lapsed), "");
    EXPECT_EQ(lapsed.timer_period_us, 0);
    main_loop_pass();
    EXPECT_TRUE(kept.in_use);
    EXPECT_FALSE(lapsed.in_use);
}

TEST_F(ScriptEvents, TheSamePeriodAgainKeepsTheDueTime)
{
    SCRIPT_SLOT& slot = live_script(RECORDER + std::string("function EventRunScript() { TimeSetTimer(100) }"));
    const int64_t due = slot.timer_due_us;
    now_us += 50'000;
    eval(slot, "TimeSetTimer(100)");
    EXPECT_EQ(slot.timer_due_us, due);
    eval(slot, "TimeSetTimer(200)");
    EXPECT_EQ(slot.timer_due_us, now_us);
    EXPECT_EQ(slot.timer_period_us, 200'000);
    eval(slot, "TimeSetTimer(-5)");
    EXPECT_EQ(slot.timer_period_us, 0) << "a negative period stops the timer";
}

TEST_F(ScriptEvents, StoppingTheTimerInsideEventTimerEndsThatTicksDeliveries)
{
    SCRIPT_SLOT& slot = live_script("var seen = '';\n"
                                    "function EventTimer(v) { seen += v + ' '; TimeSetTimer(0) }\n"
                                    "function EventRunScript() { TimeSetTimer(10) }\n");
    run_plot(0, slot, 1);
    run_plot(1, slot, 2);
    deliver_script_timer_events(now_us, now_us);
    EXPECT_EQ(seen(slot), "1 ");
}

TEST_F(ScriptEvents, OnlyTicksThatDrawRaiseTimerEvents)
{
    FakeClocks clocks;
    SCRIPT_SLOT& slot = live_script(RECORDER + std::string("function EventRunScript() { TimeSetTimer(1, true) }"));
    redraw_on_next_tick = 0;
    next_frame_us = FakeClocks::us + 1'000'000;
    frame_timer_tick();
    EXPECT_EQ(seen(slot), "");
    redraw_on_next_tick = 1;
    frame_timer_tick();
    EXPECT_EQ(seen(slot), "timer0 ");
}

}  // namespace
