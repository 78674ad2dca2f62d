// Starting scripts in the ten slots, reporting what they throw, releasing them, the recent list,
// the watchdog, and scripts stopped when they hold a close request.
#include "script_test_support.h"

#include "core/fake_clocks.h"
#include "core/temp_folder.h"
#include "core/time_text.h"
#include "core/wait_until.h"
#include "platform/sys/close_signals.h"
#include "platform/sys/fifo_guard.h"
#include "platform/sys/hostile_files.h"
#include "platform/ui/close_requests.h"
#include "platform/ui/ui_test.h"
#include "platform/sys/scoped_env.h"
#include "settings/settings.h"
#include "shell/window_messages.h"

#include <atomic>
#include <csignal>
#include <filesystem>
#include <thread>

namespace {

using ScriptRuntime = ScriptTest;

TEST_F(ScriptRuntime, AnEleventhScriptFindsNoFreeSlot)
{
    for (int i = 0; i < MAX_SCRIPT_SLOTS; ++i)
        live_script("", "s" + std::to_string(i) + ".js");
    EXPECT_FALSE(run("function EventRunScript() {}", "eleventh.js"));
    EXPECT_STREQ(alert_text, "Error: 10 scripts are already running, no free slots available");
    for (const SCRIPT_SLOT& slot : script_slots)
        EXPECT_TRUE(slot.is_live());
}

TEST_F(ScriptRuntime, AScriptWithoutEventRunScriptRunsItsTopLevelAndIsFreedAtOnce)
{
    EXPECT_FALSE(run("Print('top level ran')"));
    EXPECT_STREQ(status_text, "top level ran");
    for (const SCRIPT_SLOT& slot : script_slots)
        EXPECT_FALSE(slot.in_use);
}

TEST_F(ScriptRuntime, AScriptBoundToNothingIsGoneAfterTheNextPass)
{
    EXPECT_TRUE(run("function EventRunScript() { Print(ScriptFilename(false)) }", "idle.js"));
    EXPECT_STREQ(status_text, "idle.js");
    EXPECT_TRUE(script_slots[0].is_live());
    main_loop_pass();
    EXPECT_FALSE(script_slots[0].in_use);
}

TEST_F(ScriptRuntime, AMissingFileLeavesTheRecentList)
{
    const std::string kept = write_script("", "kept.js");
    const std::string gone = folder.path("gone.js");
    recent_scripts = {{60000.5, gone}, {60001.5, kept}};
    EXPECT_FALSE(run_script(gone.c_str()));
    EXPECT_EQ(std::string(alert_text), "Couldn't open " + gone + ": No such file or directory");
    ASSERT_EQ(recent_scripts.size(), 1u);
    EXPECT_EQ(recent_scripts[0].path, kept);
    EXPECT_FALSE(script_slots[0].in_use);
}

// A folder or a FIFO is refused at once, named, without being opened for reading.
TEST_F(ScriptRuntime, AFolderOrAFifoIsNoScript)
{
    FifoGuard fifo("pipe.js");
    for (const auto& [path, what] : fifo.refused_paths()) {
        EXPECT_TRUE(fifo.refuses_at_once([&] { return run_script(path.c_str()); })) << path;
        EXPECT_EQ(std::string(alert_text), "Couldn't open " + path + ": " + what);
        EXPECT_FALSE(script_slots[0].in_use);
    }
}

// A file whose size on record is 0 and whose read fails is no empty script.
TEST_F(ScriptRuntime, AFailedReadIsReportedWithItsReasonInsteadOfRunningNothing)
{
    TempFolder scratch("scripts");
    const std::string path = unreadable_file(scratch.path, "unreadable.js");
    EXPECT_FALSE(run_script(path.c_str()));
    EXPECT_EQ(std::string(alert_text), "Couldn't read " + path + ": Input/output error");
    EXPECT_FALSE(script_slots[0].in_use);
}

// A script of 1 GiB is refused from its size, unread, naming the size and the limit.
TEST_F(ScriptRuntime, AScriptLargerThanTheLimitIsRefusedUnread)
{
    TempFolder scratch("scripts");
    const std::string path = one_line_file(scratch.path, "huge.js", "Print('huge')\n", off_t{1} << 30);
    bool ran = true;
    const long long read = bytes_read_by([&] { ran = run_script(path.c_str()); });
    EXPECT_FALSE(ran);
    EXPECT_EQ(std::string(alert_text),
              "Couldn't open " + path + ": it is 1073741824 bytes, larger than the limit of 67108864 bytes");
    EXPECT_LT(read, 1 << 20);
    EXPECT_FALSE(script_slots[0].in_use);
}

TEST_F(ScriptRuntime, APathTooLongIsRefusedWhole)
{
    const std::string path = "/tmp/" + std::string(300, 'p') + ".js";
    EXPECT_FALSE(run_script(path.c_str()));
    EXPECT_EQ(std::string(alert_text), "Couldn't open " + path + ": File name too long");
    EXPECT_TRUE(recent_scripts.empty());
}

TEST_F(ScriptRuntime, ASyntaxErrorIsReportedOnceWithPathAndLine)
{
    ConsoleCapture console;
    const std::string path = write_script("var a = 1;\nvar b = ;\n");
    EXPECT_FALSE(run_script(path.c_str()));
    const std::string printed = console.take();
    EXPECT_EQ(occurrences(printed, path + " 2: "), 1) << printed;
    EXPECT_EQ(std::string(alert_text).rfind(path + " 2: ", 0), 0u) << alert_text;
    EXPECT_FALSE(script_slots[0].in_use);
}

TEST_F(ScriptRuntime, TwoThrowsReportOnceAndStopARunningAcquisition)
{
    SOURCE& run = add_plot(0);
    run.hSourceThread = run_ending_in(run, STATE_COMPLETE);
    const std::string path = write_script("function EventTimer() { throw 'first' }\n"
                                          "function EventRunScript() {\n"
                                          "  TimeSetTimer(1, true);\n"
                                          "  ScriptMessageBox('c', 'm', 'ok');\n"
                                          "  throw 'second';\n"
                                          "}\n");
    ui_test_expect_modal([](ModalUnderTest& box) {
        deliver_script_timer_events(now_us, now_us);
        box.press(BOX_FIRST_BUTTON + 2);
    });
    ConsoleCapture console;
    EXPECT_TRUE(run_script(path.c_str()));
    const std::string printed = console.take();
    EXPECT_EQ(occurrences(printed, path + " 1: first"), 1) << printed;
    EXPECT_EQ(occurrences(printed, "second"), 0) << printed;
    EXPECT_EQ(run.command, CMD_IDLE) << "a script exception stops every running acquisition";
    EXPECT_TRUE(script_slots[0].terminated);
    main_loop_pass();
    EXPECT_FALSE(script_slots[0].in_use);
}

TEST_F(ScriptRuntime, TheRecentListReplacesTheEntryRunLongestAgo)
{
    for (int i = 0; i < RECENT_SCRIPT_COUNT; ++i)
        recent_scripts.push_back({60000.0 + (i == 6 ? -1 : i), "/scripts/" + std::to_string(i) + ".js"});
    remember_recent_script("/scripts/4.js");
    EXPECT_GT(recent_scripts[4].mjd, 60100.0) << "a known path gets the time of its run";
    EXPECT_EQ(recent_scripts.size(), 10u);
    remember_recent_script("/scripts/new.js");
    EXPECT_EQ(recent_scripts[6].path, "/scripts/new.js");
    EXPECT_EQ(recent_scripts.size(), 10u);
    remember_recent_script("/scripts/New.js");
    EXPECT_EQ(recent_scripts[0].path, "/scripts/New.js") << "paths differing in case are two files";
}

TEST_F(ScriptRuntime, StoppingWithNothingRunningSaysSo)
{
    stop_all_scripts();
    EXPECT_STREQ(status_text, "0 script(s) stopped");
    live_script();
    live_script("", "other.js");
    stop_all_scripts();
    EXPECT_STREQ(status_text, "2 script(s) stopped");
    for (const SCRIPT_SLOT& slot : script_slots)
        EXPECT_FALSE(slot.in_use);
}

TEST_F(ScriptRuntime, TheLastScriptSettingFollowsEachRun)
{
    menu_rebuild_request = 0;
    const std::string path = write_script("");
    run_script(path.c_str());
    EXPECT_EQ(std::string(INI_last_script), path);
    EXPECT_EQ(menu_rebuild_request, 1);
    ASSERT_EQ(recent_scripts.size(), 1u);
    EXPECT_EQ(recent_scripts[0].path, path);
}

// The stop of a slot whose call is on the stack: inside the script's message box a frame tick
// runs its EventTimer nested, then every script is stopped.
TEST_F(ScriptRuntime, AStopInsideAScriptCallWaitsForTheCallToReturn)
{
    const std::string path = write_script("var ticks = 0;\n"
                                          "function EventTimer() { ticks++ }\n"
                                          "function EventRunScript() {\n"
                                          "  TimeSetTimer(1, true);\n"
                                          "  ScriptMessageBox('c', 'm', 'ok');\n"
                                          "  Print('after the box');\n"
                                          "  for (;;) {}\n"
                                          "}\n");
    bool in_use_during_box = false;
    std::string ticks, during_box;
    ui_test_expect_modal([&](ModalUnderTest& box) {
        deliver_script_timer_events(now_us, now_us);
        ticks = eval(script_slots[0], "ticks");
        stop_all_scripts();
        in_use_during_box = script_slots[0].in_use != 0;
        EXPECT_FALSE(run("Print('during the box')", "second.js"));
        during_box = status_text;
        box.press(BOX_FIRST_BUTTON + 2);
    });
    EXPECT_TRUE(run_script(path.c_str()));
    EXPECT_EQ(ticks, "1");
    EXPECT_TRUE(in_use_during_box);
    EXPECT_EQ(during_box, "during the box") << "a script started meanwhile takes another slot and runs";
    EXPECT_STRNE(status_text, "after the box");
    EXPECT_FALSE(script_slots[0].in_use) << "freed when its call returned";
    EXPECT_FALSE(run("Print('first statement')", "third.js"));
    EXPECT_STREQ(status_text, "first statement") << "no termination left over for the next script";
}

TEST_F(ScriptRuntime, JavaScriptThatNeverReturnsIsStoppedOnce)
{
    set_script_watchdog_limit(0.2);
    ConsoleCapture console;
    const std::string path = write_script("function EventRunScript() {\n  TimeSetTimer(1, true);\n  for (;;) {}\n}\n");
    EXPECT_TRUE(run_script(path.c_str()));
    const std::string printed = console.take();
    EXPECT_EQ(occurrences(printed, path + " 3: Script ran 0.2 s without returning"), 1) << printed;
    main_loop_pass();
    EXPECT_FALSE(script_slots[0].in_use);
    // The next script runs under the usual limit: a busy machine may hold up even its one line.
    set_script_watchdog_limit(10);
    EXPECT_FALSE(run("Print('next')", "next.js"));
    EXPECT_STREQ(status_text, "next");
}

// The watchdog's clock stands still while JavaScript runs, so however slowly a busy machine runs
// the script, only the sleep moves it: by more than the limit, while the watchdog looks on.
TEST_F(ScriptRuntime, WaitingInsideAScriptFunctionIsNotRunningAway)
{
    FakeClocks clocks;
    set_script_watchdog_limit(0.2);
    script_timing.sleep_ms = [](int64_t ms) {
        FakeClocks::advance_ms(ms);
        now_us += ms * 1000;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));   // two looks of the watchdog
    };
    ConsoleCapture console;
    EXPECT_TRUE(run("function EventRunScript() { TimeSetTimer(1, true); TimeSleep(500); Print('woke') }"));
    EXPECT_EQ(console.take().find("without returning"), std::string::npos);
    EXPECT_STREQ(status_text, "woke");
    EXPECT_TRUE(script_slots[0].is_live());
}

// A script that asks again after Cancel while a close request waits: every box it opens is
// cancelled at once, and its call keeps the main loop from the request. Once the request has
// waited a second on the program's clock (which moves 50 ms at each look here), the script is
// stopped as the watchdog stops one, and the request waits for the main loop.
TEST_F(ScriptRuntime, AScriptThatAsksAgainAfterCancelIsStoppedOnceACloseRequestWaitedASecond)
{
    const struct {
        const char* what;
        const char* ask;   // true while the script asks again
    } cases[] = {
        {"a text box until the text is not empty", "(ScriptGetString('Name', 'Your name?', field, 'OK'), field.value == '')"},
        {"Retry until Give up", "ScriptMessageBox('Link', 'The link is down.', 'Retry', 'Give up') != 2"},
    };
    static std::atomic<int64_t> clock_us{0};
    const CLOCK_SOURCES previous = set_clock_sources({nullptr, [] { return clock_us += 50'000; }, nullptr});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ui_test_reset();
        ui_test_arm();
        ui_test_expect_modal([](ModalUnderTest&) { ui::request_close(); });
        const std::string path = write_script(std::string("function EventRunScript() {\n"
                                                          "  var field = {value: ''};\n"
                                                          "  var asked = 1;\n"
                                                          "  while (asked < 500 && ") +
                                              c.ask + ")\n    ++asked;\n  Print('asked ' + asked);\n}\n");
        ConsoleCapture console;
        EXPECT_TRUE(run_script(path.c_str()));
        EXPECT_STREQ(alert_text, (path + " 4: Script stopped, the program is asked to close").c_str());
        EXPECT_EQ(std::string(status_text).rfind("asked ", 0), std::string::npos) << status_text;
        EXPECT_LE(ui_test_unexpected_modals().size(), 40u);
        EXPECT_TRUE(script_slots[0].terminated);
        EXPECT_TRUE(ui::take_close_request()) << "the request waits for the main loop";
        main_loop_pass();
        EXPECT_FALSE(script_slots[0].in_use);
    }
    set_clock_sources(previous);
    ui_test_reset();
}

// A script asleep when a close request comes (the window manager's close or a close signal, which
// wakes the sleep): an hour's sleep, or a loop of sleeps shorter than a second. It sleeps on only
// until the request has waited a second on the program's clock, is then stopped as the watchdog
// stops one (what follows the sleep does not run), and the request waits for the main loop.
TEST_F(ScriptRuntime, AScriptAsleepIsStoppedOnceACloseRequestWaitedASecond)
{
    const struct {
        const char* what;
        const char* sleep;
    } cases[] = {
        {"an hour's sleep", "TimeSleep(3600000);"},
        {"a loop of sleeps shorter than a second", "for (var i = 0; i < 1000; ++i) TimeSleep(700);"},
    };
    FakeClocks clocks;
    static int64_t requested_us = -1;
    script_timing.sleep_ms = [](int64_t ms) {
        if (requested_us < 0) {
            // The request comes 5 s into the first sleep, or at its end when it is shorter, and wakes it.
            ms = std::min<int64_t>(ms, 5000);
            requested_us = FakeClocks::us + ms * 1000;
            ui::request_close();
        }
        slept_ms += ms;
        now_us += ms * 1000;
        FakeClocks::advance_ms(ms);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        requested_us = -1;
        const std::string path = write_script(std::string("function EventRunScript() {\n  ") + c.sleep +
                                              "\n  Print('woke');\n}\n");
        ConsoleCapture console;
        EXPECT_TRUE(run_script(path.c_str()));
        EXPECT_STRNE(status_text, "woke");
        EXPECT_LE(FakeClocks::us - requested_us, CLOSE_HOLD_LIMIT_US + 10'000) << "slept on after the request";
        EXPECT_TRUE(ui::take_close_request()) << "the request waits for the main loop";
        main_loop_pass();
        EXPECT_FALSE(script_slots[0].in_use);
    }
}

// The program's clock while JavaScript runs busy: 100 ms further at each reading, which the
// watchdog takes only while JavaScript runs; a signal set to come is raised once the clock passes
// its time.
std::atomic<int64_t> busy_clock_us{0};
std::atomic<int64_t> signal_at_us{0};
std::atomic<int> signal_number{0};

CLOCK_SOURCES busy_clock()
{
    return set_clock_sources({nullptr,
                              [] {
                                  const int64_t now = busy_clock_us += 100'000;
                                  if (now >= signal_at_us && signal_number != 0)
                                      std::raise(signal_number.exchange(0));
                                  return now;
                              },
                              nullptr});
}

void raise_on_the_busy_clock(int signal, int64_t after_us)
{
    signal_at_us = busy_clock_us + after_us;
    signal_number = signal;
}

// JavaScript busy in a loop calls no script function that could let a close signal go. SIGTERM,
// an end that nobody is asked about, stops it at once; SIGINT and SIGHUP, which bring the question
// whether to end, stop it once the request has waited a second on the program's clock, and so
// does a request that already waited when the script was entered (the window manager's close in
// the events before a timer's call). The clock moves 100 ms at each reading, which the watchdog
// takes only while JavaScript runs; a signal comes at the second, and the watchdog's own limit
// lies beyond the wait: a script left running reports that it ran too long. The request then
// waits for the main loop.
TEST_F(ScriptRuntime, JavaScriptBusyInALoopIsStoppedForTheEndAskedFor)
{
    const struct {
        const char* what;
        int signal;   // 0: a close request waits before the script runs
        bool unasked;
        double watchdog_seconds;
    } cases[] = {
        {"SIGTERM", SIGTERM, true, 1},
        {"SIGINT", SIGINT, false, 3},
        {"SIGHUP", SIGHUP, false, 3},
        {"a request before", 0, false, 3},
    };
    ASSERT_TRUE(install_close_signal_handlers());
    ASSERT_TRUE(ui::watch_close_signals(close_signal_descriptor(), take_close_signal));
    const CLOCK_SOURCES previous = busy_clock();
    const std::string path = write_script("function EventRunScript() {\n  for (;;) {}\n}\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A script that ran with no request waiting: the case owes nothing to the one before.
        EXPECT_FALSE(run("Print('before')", "before.js"));
        set_script_watchdog_limit(c.watchdog_seconds);
        raise_on_the_busy_clock(c.signal, 200'000);
        if (c.signal == 0)
            ui::request_close();
        ConsoleCapture console;
        EXPECT_TRUE(run_script(path.c_str()));
        EXPECT_STREQ(alert_text, (path + " 2: Script stopped, the program is asked to close").c_str()) << console.take();
        EXPECT_TRUE(ui::take_close_request()) << "the request waits for the main loop";
        EXPECT_EQ(take_unasked_end(), c.unasked);
        main_loop_pass();
        EXPECT_FALSE(script_slots[0].in_use);
    }
    set_script_watchdog_limit(10);
    set_clock_sources(previous);
    ui::watch_close_signals(-1, nullptr);
}

// Ctrl+C while a script that drives a run is busy in a loop, its JavaScript started at the top of
// the file or from an event: the script is stopped so that the question whether to end can be
// asked, but no run stops for that, neither the script's nor another. No keeps the program: the
// stopped script is let go, its run ending with it as with any script's end, a run of its own
// goes on, and the status line says that the close was cancelled.
TEST_F(ScriptRuntime, CtrlCAtABusyScriptLeavesTheRunsGoingUntilTheQuestionIsAnsweredNo)
{
    const struct {
        const char* what;
        const char* script;
        int line;
    } cases[] = {
        {"from EventRunScript", "function EventRunScript() {\n  for (;;) {}\n}\n", 2},
        {"at the top of the file", "var i = 0;\nfor (;;) {}\n", 2},
    };
    ASSERT_TRUE(install_close_signal_handlers());
    ASSERT_TRUE(ui::watch_close_signals(close_signal_descriptor(), take_close_signal));
    const CLOCK_SOURCES previous = busy_clock();
    const KWL_HOOK previous_proc = kwl_set_app_window_proc(main_window_proc);
    set_script_watchdog_limit(3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SOURCE& driven = add_plot(0, "", true);
        driven.hSourceThread = run_ending_in(driven, STATE_DRIVER_ERRORS);
        driven.script = &script_slots[0];
        SOURCE& other = add_plot(1);
        other.hSourceThread = run_ending_in(other, STATE_COMPLETE);
        const std::string path = write_script(c.script);
        raise_on_the_busy_clock(SIGINT, 200'000);
        ConsoleCapture console;
        run_script(path.c_str());
        EXPECT_STREQ(alert_text, (path + " " + std::to_string(c.line) + ": Script stopped, the program is asked to close").c_str())
            << console.take();
        EXPECT_TRUE(script_slots[0].in_use);

        std::string question;
        bool driven_at_question = false;
        bool other_at_question = false;
        ui_test_expect_modal([&](ModalUnderTest& m) {
            question = m.text();
            driven_at_question = driven.acquiring();
            other_at_question = other.acquiring();
            EXPECT_TRUE(m.press(id_no));
        });
        main_loop_pass();
        EXPECT_EQ(question, "Data in 1 unsaved plot(s) will be lost.  Are you sure you want to exit?");
        EXPECT_TRUE(driven_at_question) << "the script's run ended before the question";
        EXPECT_TRUE(other_at_question) << "a run the script did not start ended before the question";
        EXPECT_FALSE(driven.acquiring()) << "the script's run outlived its script";
        EXPECT_TRUE(other.acquiring());
        EXPECT_FALSE(script_slots[0].in_use);
        EXPECT_EQ(std::string(status_text), "Close cancelled; " + path + " stays stopped and its run ended with it");
        empty_slots();
    }
    kwl_set_app_window_proc(previous_proc);
    set_script_watchdog_limit(10);
    set_clock_sources(previous);
    ui::watch_close_signals(-1, nullptr);
}

// Answers the next file chooser with the path and keeps its title.
void choose_next(const std::string& path, std::string* title)
{
    ui_test_expect_modal([=](ModalUnderTest& m) {
        *title = m.title();
        EXPECT_TRUE(m.choose(path));
    });
}

TEST_F(ScriptRuntime, DeletingAScriptAsksFirstAndReportsAFailureWithItsReason)
{
    const std::string path = write_script("", "old.js");
    recent_scripts = {{60000.5, path}};
    std::string title;
    choose_next(path, &title);
    answer_next(id_no);
    EXPECT_FALSE(delete_script_file());
    EXPECT_EQ(title, "Delete measurement script");
    EXPECT_TRUE(std::filesystem::exists(path));

    choose_next(path, &title);
    answer_next(id_yes);
    EXPECT_TRUE(delete_script_file());
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(recent_scripts.empty());
    EXPECT_EQ(std::string(status_text), path + " deleted");

    choose_next(path, &title);
    answer_next(id_yes);
    delete_script_file();
    EXPECT_EQ(std::string(alert_text), "Couldn't delete " + path + ": No such file or directory");
}

TEST_F(ScriptRuntime, EditingAScriptOpensItAndRemembersIt)
{
    // A stand-in opener early in PATH writes its argument where the test can see it.
    const std::string seen = folder.path("seen");
    write_bytes(folder.path("xdg-open"), "#!/bin/sh\nprintf '%s' \"$1\" > " + seen + ".part && mv " + seen + ".part " + seen + "\n");
    std::filesystem::permissions(folder.path("xdg-open"), std::filesystem::perms(0755));
    ScopedEnv search_path("PATH", (folder.folder.string() + ":" + std::getenv("PATH")).c_str());

    const std::string path = write_script("", "edit.js");
    std::string title;
    choose_next(path, &title);
    EXPECT_TRUE(edit_script_file());
    EXPECT_EQ(title, "Edit measurement script");
    EXPECT_EQ(std::string(status_text), "Editing " + path);
    ASSERT_EQ(recent_scripts.size(), 1u);
    EXPECT_EQ(recent_scripts[0].path, path);
    EXPECT_TRUE(wait_until([&] { return std::filesystem::exists(seen); }));
    EXPECT_EQ(read_bytes(seen), path);
}

TEST_F(ScriptRuntime, ReleasingABoundScriptStopsItsRunAndSaysSoOnTheConsole)
{
    SCRIPT_SLOT& slot = live_script();
    SOURCE& head = add_plot(0);
    SOURCE& channel = add_plot(1);
    channel.primary = channel.owner = &head;
    head.children[0] = &channel;
    head.n_children = 1;
    head.script = &slot;
    head.hSourceThread = run_ending_in(head, STATE_COMPLETE);
    slot.bound_plot = &channel;
    slot.options.put("Device ID", "unit 7");
    stop_all_scripts();
    EXPECT_STREQ(head.console[CONSOLE_LINES - 1], "Script terminated");
    EXPECT_EQ(head.script, nullptr);
    EXPECT_EQ(head.command, CMD_IDLE);
    EXPECT_FALSE(slot.in_use);
    EXPECT_EQ(slot.options.count_named("Device ID"), 0) << "the parameter store is emptied";
    EXPECT_EQ(slot.console_shown, 1);
}

}  // namespace
