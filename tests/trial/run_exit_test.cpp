// Ending the whole program while a simulated Brisvale 77300A run starts or runs, each time in a
// process of its own (the program's exit ends the process): the process exits with 0 however
// the run's thread stands. A close request noted before the start-up script ran (a SIGTERM
// during start-up) meets a run that the script starts after the exit request closed the plots:
// the final clean-up stops it before the plug-ins go. A run's thread held at its setup step
// that the stop gives up on ("Forced thread termination") as a script ends the program: the
// process ends without the clean-up that thread would run into. SIGTERM or SIGHUP while either
// instrument's acquisition dialog is open ends the dialog as Cancel would, then the program, which
// saves its settings. A close signal that was ignored when the program started (SIGHUP under
// nohup, SIGINT in a background job) leaves a run of the simulated driver to its end, and SIGTERM
// still ends the program. SIGTERM while a script's run of either instrument acquires, with the
// exit question on, ends the program without the question, with 0, and the run's points load back
// from its recovery file; the program, with its own stop waits, ends within half a minute of the
// signal; with nothing unsaved it writes none; a second Ctrl+C at the exit question ends the
// program the same way; Ctrl+C at a script busy in a loop leaves the run going until the question
// is answered; a plot that cannot be kept ends it with 1; the next start opens the kept
// plot and names the recovery folder. A run whose trace name holds a line break is saved by the
// script's FileSave and kept by SIGTERM.
//
// Each process's last exit step waits until its run threads have ended, as a slow machine lets
// them run on past the clean-up: a thread left alive meets whatever the clean-up freed. The test's
// own waits on the program last while it moves on (its log grows, a run's set-up designs its
// filters), so a busy machine that runs it slowly never decides them; a program that stood still
// for a minute counts as hung, and so does a step not done within PROGRAM_STEP_LIMIT, for a broken
// program may go on writing its log.
#include "core/app_lock.h"
#include "core/reporting.h"
#include "model/host/host_hooks.h"
#include "model/plot_table.h"
#include "model/script_slot.h"
#include "model/vxm_test_support.h"
#include "model/worker_thread.h"
#include "platform/sys/clocks.h"
#include "platform/sys/close_signals.h"
#include "platform/ui/dialog.h"
#include "platform/ui/ui_app.h"
#include "platform/ui/ui_test.h"
#include "shell/shell_flags.h"
#include "shell/startup.h"
#include "shell/file_text.h"

#include "gui_user.h"
#include "program_steps.h"
#include "progress_wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The folder of the process that runs the test; the process that runs the program inherits it.
constexpr const char* FOLDER_VARIABLE = "VARNEX_RUN_EXIT_FOLDER";

// A run of the driver's (by default a 77300A's) for 20 signal seconds or more, started from the
// start-up script without a dialog; the setup handler, when the script has one, keeps the run in
// its setup phase. What follows the start is run after it.
std::string run_script(bool with_setup_handler, const char* driver = "Brisvale 77300A ...", int seconds = 20,
                       const std::string& after_start = "")
{
    return std::string("function EventRunScript() {\n"
                       "  AcqClearParams();\n"
                       "  AcqSetParam(\"Duration Type\", \"1\");\n"
                       "  AcqSetParam(\"Duration\", \"") +
           std::to_string(seconds) +
           "\");\n"
           "  ScriptShowTTY(false);\n"
           "  AcqStartAcquisition(\"" +
           driver +
           "\", true);\n" +
           after_start + "}\n" +
           (with_setup_handler ? "function EventAcqSetup() {}\n" : "");
}

// The threads of this process that run a plug-in's run ("VXL acquisition thread", of which the
// system keeps the first 15 characters).
int run_threads()
{
    int count = 0;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/self/task", ec))
        count += read_all(task.path() / "comm").rfind("VXL acquisition", 0) == 0;
    return count;
}

// The hold of the run's thread at its first host sleep (the setup phase's), until released.
std::mutex hold_mutex;
std::condition_variable hold_changed;
bool held = false;
bool released = false;
std::atomic<int64_t> skipped_ms{0};

void release_hold()
{
    std::lock_guard lock(hold_mutex);
    released = true;
    hold_changed.notify_all();
}

// The program's exit as a slow machine has it: its run threads go on to their ends first.
void let_run_threads_end()
{
    release_hold();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (run_threads() > 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

class RunExit : public testing::Test {
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        if (!take_program_folder(folder, FOLDER_VARIABLE, "varnex_run_exit_", 770003, 660003))
            return;
        // A run with unsaved data does not ask before the program ends.
        std::ofstream(folder / "config/varnex/varnex.ini") << "\"INI_warn_unsaved\" 0\n";
    }
    void TearDown() override
    {
        ::unsetenv(FOLDER_VARIABLE);
        fs::remove_all(folder);
    }

    // Runs the program in this process with the arguments, as varnex64 does; never returns.
    [[noreturn]] void run_program(const std::vector<std::string>& arguments) const
    {
        fs::current_path(folder / "work");
        std::atexit(let_run_threads_end);
        std::exit(varnex_main(arguments));
    }
    // The same on the run's script.
    [[noreturn]] void run_program(bool with_setup_handler) const
    {
        std::ofstream(folder / "work/run.js") << run_script(with_setup_handler);
        run_program({(folder / "work/run.js").string()});
    }
    // The same on an hour's run of the driver, and what follows its start.
    [[noreturn]] void run_program(const char* driver, const std::string& after_start = "") const
    {
        std::ofstream(folder / "work/run.js") << run_script(false, driver, 3600, after_start);
        run_program({(folder / "work/run.js").string()});
    }

    std::string log() const { return read_all(folder / "log.txt"); }

    fs::path folder;
};

TEST_F(RunExit, ASigtermBeforeTheStartupScriptRanStopsTheRunTheScriptStartsBeforeThePlugInsGo)
{
    EXPECT_EXIT(
        {
            install_close_signal_handlers();
            std::raise(SIGTERM);
            run_program(false);
        },
        testing::ExitedWithCode(0), "");
    const std::string text = log();
    // The run was still going when the window layer ended the program, and the clean-up stopped it.
    const size_t started = text.find("Initializing . . .");
    const size_t exit = text.find("WinExit called");
    ASSERT_NE(started, std::string::npos) << text;
    ASSERT_NE(exit, std::string::npos) << text;
    EXPECT_LT(started, exit);
    EXPECT_NE(text.find("Aborted", exit), std::string::npos) << text;
    EXPECT_NE(text.find("Final exit OK", exit), std::string::npos) << text;
}

TEST_F(RunExit, ARunThreadTheStopGivesUpOnIsLeftAloneAsAScriptEndsTheProgram)
{
    EXPECT_EXIT(
        {
            // The stop's waits give up at once, as after their 12 s on a thread that hangs.
            worker_wait = [](WORKER_THREAD&, uint32_t) { return false; };
            // The run's thread stays in its first host sleep until released; the main thread's
            // sleeps (the exit's wait for such threads) pass at once on the host clock.
            host_clock.tick_ms = [] { return static_cast<uint32_t>(time_get_time() + skipped_ms.load()); };
            host_clock.sleep_ms = [](int ms) {
                if (on_main_thread()) {
                    skipped_ms += ms;
                    return;
                }
                std::unique_lock lock(hold_mutex);
                held = true;
                hold_changed.notify_all();
                hold_changed.wait(lock, [] { return released; });
            };
            // Once the run's thread is held, the script's end; a run that ended before its
            // setup step ends the process with 2.
            std::thread user([] {
                const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(300);
                for (std::unique_lock lock(hold_mutex); !held;) {
                    if (std::chrono::steady_clock::now() > end ||
                        read_all(std::getenv("VARNEX_LOG")).find("thread ended in state") != std::string::npos)
                        std::_Exit(2);
                    hold_changed.wait_for(lock, std::chrono::milliseconds(100));
                }
                run_on_gui_thread([] {
                    exit_code = 0;
                    quit_requested = 1;   // as a script's FileExitApplication(0) ends the program
                });
            });
            user.detach();
            run_program(true);
        },
        testing::ExitedWithCode(0), "");
    const std::string text = log();
    EXPECT_NE(text.find("Forced thread termination"), std::string::npos) << text;
    EXPECT_NE(text.find("A run's thread did not end"), std::string::npos) << text;
}

// A close signal while an instrument's acquisition dialog is open.
struct SignalInDialog {
    const char* name;
    bool (*instrument)(const ui::MenuEntry&);
    const char* title;
    int signal;
};

void PrintTo(const SignalInDialog& c, std::ostream* out) { *out << c.name; }

class SignalWhileADialogIsOpen : public RunExit, public testing::WithParamInterface<SignalInDialog> {};

TEST_P(SignalWhileADialogIsOpen, EndsTheDialogAsCancelThenTheProgramWithItsSettingsSaved)
{
    const SignalInDialog& c = GetParam();
    EXPECT_EXIT(
        {
            // Once the window is up, the instrument's menu entry; the dialog, left open, is sent the
            // signal. A dialog or a program the signal does not end ends the process with 3.
            std::thread user([&] {
                if (!gui_shows([&] { return menu_action(c.instrument) != nullptr; }))
                    std::_Exit(2);
                expect_modal([&](ModalUnderTest& m) {
                    std::ofstream(folder / "dialog.txt") << m.title();
                    ::kill(::getpid(), c.signal);
                    exit_if_the_end_stalls(3);
                });
                if (!click_menu(c.instrument))
                    std::_Exit(2);
            });
            user.detach();
            run_program(std::vector<std::string>{});
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(read_all(folder / "dialog.txt"), c.title);
    EXPECT_NE(read_all(folder / "config/varnex/varnex.ini").find("INI_window_placement"), std::string::npos);
    const std::string text = log();
    EXPECT_NE(text.find("WinExit called"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(
    RunExit, SignalWhileADialogIsOpen,
    testing::Values(SignalInDialog{"Sigterm77300A", brisvale, "Acquire data from Brisvale 77300A", SIGTERM},
                    SignalInDialog{"Sighup77300A", brisvale, "Acquire data from Brisvale 77300A", SIGHUP},
                    SignalInDialog{"Sigterm6640A", nordane, "Acquire data from Corvane Design Nordane", SIGTERM},
                    SignalInDialog{"Sighup6640A", nordane, "Acquire data from Corvane Design Nordane", SIGHUP}),
    [](const testing::TestParamInfo<SignalInDialog>& info) { return std::string(info.param.name); });

// A close signal that the program's starter ignored: nohup's hang-up, SIGINT in a job that a
// non-interactive shell starts in the background.
struct IgnoredSignal {
    const char* name;
    int signal;
};

void PrintTo(const IgnoredSignal& c, std::ostream* out) { *out << c.name; }

class SignalIgnoredAtStart : public RunExit, public testing::WithParamInterface<IgnoredSignal> {};

TEST_P(SignalIgnoredAtStart, LeavesARunToItsEndAndSigtermStillEndsTheProgramWithItsSettingsSaved)
{
    const IgnoredSignal& c = GetParam();
    EXPECT_EXIT(
        {
            std::signal(c.signal, SIG_IGN);
            ::setenv("VARNEX_SIM_DRIVER", "1", 1);
            // The signal, three times, while the simulated driver's run of 2 s goes on; once the run
            // is complete, SIGTERM. A run or a program that ends otherwise ends the process with 2 to 4.
            std::thread user([&] {
                if (!log_shows("Acquisition in progress"))
                    std::_Exit(2);
                for (int i = 0; i < 3; ++i)
                    ::kill(::getpid(), c.signal);
                if (!log_shows("Acquisition complete"))
                    std::_Exit(3);
                ::kill(::getpid(), SIGTERM);
                exit_if_the_end_stalls(4);
            });
            user.detach();
            std::ofstream(folder / "work/run.js") << "function EventRunScript() {\n"
                                                     "  AcqClearParams();\n"
                                                     "  AcqSetParam(\"Duration Type\", \"1\");\n"
                                                     "  AcqSetParam(\"Duration\", \"2\");\n"
                                                     "  ScriptShowTTY(false);\n"
                                                     "  AcqStartAcquisition(\"Simulated phase source ...\", true);\n"
                                                     "}\n";
            run_program({(folder / "work/run.js").string()});
        },
        testing::ExitedWithCode(0), "");
    const std::string text = log();
    const size_t complete = text.find("Acquisition complete");
    ASSERT_NE(complete, std::string::npos) << text;
    EXPECT_NE(text.find("WinExit called", complete), std::string::npos) << text;
    EXPECT_NE(read_all(folder / "config/varnex/varnex.ini").find("INI_window_placement"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(RunExit, SignalIgnoredAtStart,
                         testing::Values(IgnoredSignal{"UnderNohupSighup", SIGHUP},
                                         IgnoredSignal{"InABackgroundJobSigint", SIGINT}),
                         [](const testing::TestParamInfo<IgnoredSignal>& info) { return std::string(info.param.name); });

// The most points a plot in use holds, read on the GUI thread.
int plot_points()
{
    int points = 0;
    for (SOURCE& plot : sources) {
        if (!plot.in_use)
            continue;
        SOURCE_LOCK hold(plot);
        if (plot.P[0] != nullptr)
            points = std::max(points, plot.P[0]->count);
    }
    return points;
}

// On the GUI thread: any question the program asks ends the process with 5, its text kept.
void fail_on_question(const fs::path& kept)
{
    ui_test_expect_modal([kept](ModalUnderTest& m) {
        std::ofstream(kept) << m.text();
        std::_Exit(5);
    });
}

// Once the test holds on the GUI thread, the user thread does what the test asks; a program that
// never gets there ends the process with 2, and one that the signals do not end, with 3. Each run
// is waited for until it has stopped, however long a busy machine makes that take: what the test
// checks is what a stopped run keeps, not whether it stopped within the program's own limit.
// `not_ready` says what the program never did when it stands still first.
void once_ready(const std::function<bool()>& ready, const std::function<void()>& then,
                const std::function<std::string()>& not_ready = [] {
                    return std::string("The program stood still before it was ready for the test's step");
                })
{
    worker_wait = [](WORKER_THREAD& worker, uint32_t) { return worker_wait_real(worker, 600000); };
    std::thread user([ready, then, not_ready] {
        if (!gui_shows(ready))
            exit_saying(2, not_ready());
        then();
        exit_if_the_end_stalls(3);
    });
    user.detach();
}

void once_the_run_holds_points(const std::function<void()>& then)
{
    static std::atomic<int> most{0};
    once_ready(
        [] {
            const int points = plot_points();
            most = std::max(most.load(), points);
            return points >= 20;
        },
        then,
        [] {
            return most == 0 ? std::string("The run never held a point")
                             : "The run held " + std::to_string(most) + " points, never 20";
        });
}

// On the GUI thread: the start is over (the window's menus are built) and every load it began has
// ended, so that what a start opened, or failed to open, is known at once.
bool started_and_loaded()
{
    if (menu_action(brisvale) == nullptr)
        return false;
    return std::none_of(std::begin(sources), std::end(sources),
                        [](const SOURCE& plot) { return plot.in_use && plot.command != CMD_IDLE; });
}

// The recovery files of the folder's settings.
std::vector<fs::path> recovery_files(const fs::path& folder)
{
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder / "config/varnex/Recovered", ec)) {
        if (entry.path().extension() == ".vxm")
            files.push_back(entry.path());
    }
    return files;
}

// The points that the log says the stopped run had; -1 when it does not say.
int points_at_the_stop(const std::string& log)
{
    const std::string said = "Acquisition terminated at ";
    const size_t at = log.find(said);
    return at == std::string::npos ? -1 : std::atoi(log.c_str() + at + said.size());
}

struct InstrumentRun {
    const char* name;
    const char* driver;
};

void PrintTo(const InstrumentRun& c, std::ostream* out) { *out << c.name; }

class SigtermDuringARun : public RunExit, public testing::WithParamInterface<InstrumentRun> {
protected:
    // The run's plot as its recovery file loads back; the run's points must be there.
    void expect_the_run_recovered()
    {
        const std::vector<fs::path> files = recovery_files(folder);
        ASSERT_EQ(files.size(), 1u);
        const int points = points_at_the_stop(log());
        EXPECT_GT(points, 0) << log();
        SOURCE& plot = sources[0];
        EXPECT_EQ(load_now(plot, files[0].string(), false), STATE_COMPLETE);
        ASSERT_NE(plot.P[0], nullptr);
        EXPECT_EQ(plot.P[0]->count, points);
        plot.close();
        plot.reset();
        EXPECT_NE(log().find("Unsaved plot saved as " + files[0].string()), std::string::npos) << log();
    }
};

TEST_P(SigtermDuringARun, EndsAtOnceWithoutTheQuestionAndItsRecoveryFileLoadsBackWithTheRunsPoints)
{
    std::ofstream(folder / "config/varnex/varnex.ini") << "\"INI_warn_unsaved\" 1\n";
    EXPECT_EXIT(
        {
            once_the_run_holds_points([this] {
                run_on_gui_thread([this] { fail_on_question(folder / "question.txt"); });
                ::kill(::getpid(), SIGTERM);
            });
            run_program(GetParam().driver);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_FALSE(fs::exists(folder / "question.txt")) << read_all(folder / "question.txt");
    expect_the_run_recovered();
    EXPECT_NE(read_all(folder / "config/varnex/varnex.ini").find("INI_window_placement"), std::string::npos);
}

// A second Ctrl+C while the first one's exit question is open: the program ends as on SIGTERM.
TEST_P(SigtermDuringARun, ASecondCtrlCAtTheExitQuestionEndsTheProgramTheSameWay)
{
    std::ofstream(folder / "config/varnex/varnex.ini") << "\"INI_warn_unsaved\" 1\n";
    EXPECT_EXIT(
        {
            once_the_run_holds_points([this] {
                run_on_gui_thread([this] {
                    ui_test_expect_modal([this](ModalUnderTest& m) {
                        std::ofstream(folder / "first question.txt") << m.text();
                        fail_on_question(folder / "question.txt");
                        ::kill(::getpid(), SIGINT);
                    });
                });
                ::kill(::getpid(), SIGINT);
            });
            run_program(GetParam().driver);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(read_all(folder / "first question.txt"),
              "Data in 1 unsaved plot(s) will be lost.  Are you sure you want to exit?");
    EXPECT_FALSE(fs::exists(folder / "question.txt")) << read_all(folder / "question.txt");
    expect_the_run_recovered();
}

// A run whose trace name holds a line break: the script's FileSave of its plot succeeds with the
// line break written as a space, SIGTERM keeps its points in a recovery file, and the next start
// that shows the window opens that file beside the file it was given.
TEST_P(SigtermDuringARun, ATraceNameWithALineBreakIsSavedKeptAndOpenedAgainBesideTheFileGiven)
{
    const fs::path saved = folder / "work/saved.vxm";
    EXPECT_EXIT(
        {
            std::ofstream(folder / "work/run.js")
                << "function EventRunScript() {\n"
                   "  AcqClearParams();\n"
                   "  AcqSetParam(\"Duration Type\", \"1\");\n"
                   "  AcqSetParam(\"Duration\", \"3600\");\n"
                   "  AcqSetParam(\"Trace\", \"line1\\nline2\");\n"
                   "  ScriptShowTTY(false);\n"
                   "  AcqStartAcquisition(\""
                << GetParam().driver
                << "\", true);\n"
                   "  TimeSetTimer(50, true);\n"
                   "}\n"
                   "var done = false;\n"
                   "function EventTimer() {\n"
                   "  if (done || AcqNumAcquiredPoints() < 20) return;\n"
                   "  done = true;\n"
                   "  FileSaveText(\""
                << (folder / "work").string() << "\", \"saved.txt\", FileSave(\"" << (folder / "work").string()
                << "\", \"saved.vxm\"));\n"
                   "}\n";
            once_ready([this] { return fs::exists(folder / "work/saved.txt") && plot_points() >= 40; },
                       [] { ::kill(::getpid(), SIGTERM); });
            run_program(std::vector<std::string>{(folder / "work/run.js").string()});
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(read_all(folder / "work/saved.txt"), saved.string());
    SOURCE& plot = sources[0];
    ASSERT_EQ(load_now(plot, saved.string(), false), STATE_COMPLETE);
    EXPECT_GE(plot.P[0]->count, 20);
    EXPECT_STREQ(plot.attributes.find("Trace")->str(), "line1 line2");
    plot.close();
    plot.reset();
    expect_the_run_recovered();
    const std::vector<fs::path> files = recovery_files(folder);
    ASSERT_EQ(files.size(), 1u);
    // The plot is named by the file it was saved as.
    EXPECT_NE(files[0].filename().string().find(" saved.vxm"), std::string::npos) << files[0];
    EXPECT_NE(log().find("Line breaks and other control characters in 'Trace' of plot \"line1 line2\" were saved "
                         "as spaces in " + files[0].string()),
              std::string::npos)
        << log();

    EXPECT_EXIT(
        {
            once_ready(
                [this] {
                    if (!started_and_loaded())
                        return false;
                    std::ofstream(folder / "loaded.txt") << count_loaded_sources();
                    std::lock_guard hold(app_lock);
                    std::ofstream(folder / "status.txt") << status_text;
                    return true;
                },
                [] { ::kill(::getpid(), SIGTERM); });
            run_program(std::vector<std::string>{saved.string()});
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(read_all(folder / "status.txt"), "1 plot left unsaved when Varnex last ended was saved in " +
                                                   (folder / "config/varnex/Recovered/").string() + " and opened again");
    EXPECT_EQ(read_all(folder / "loaded.txt"), "2");
    const std::string settings = read_all(folder / "config/varnex/varnex.ini");
    EXPECT_NE(settings.find("\"VXM_source\" " + saved.string() + "\n\"VXM_source\" " + files[0].string() + "\n"),
              std::string::npos)
        << settings;
}

// Whether a run still acquires, read on the GUI thread.
bool a_run_acquires()
{
    return std::any_of(std::begin(sources), std::end(sources),
                       [](const SOURCE& plot) { return plot.in_use && plot.owner == &plot && plot.acquiring(); });
}

// What the user does at the exit question that a close asked for brings.
enum class AT_QUESTION { not_asked, ctrl_c, no };

// The run's script busy in a loop of JavaScript that calls no script function when the end is
// asked for: SIGTERM, Ctrl+C and a second one at the exit question, or Ctrl+C answered No and then
// SIGTERM. The script is stopped for the end, not by its limit of ten seconds, but the run goes on
// until the question is answered; after No the program stays, the stopped script's run ends with
// it and the status line says that the close was cancelled; the program ends as on SIGTERM, the
// run's points kept. The script goes busy from its timer once the test has readied its look at
// the questions.
TEST_P(SigtermDuringARun, AnEndAskedForStopsItsScriptBusyInALoopAndKeepsTheRunsPoints)
{
    const struct {
        const char* what;
        int signal;
        AT_QUESTION at_question;
    } cases[] = {
        {"SIGTERM", SIGTERM, AT_QUESTION::not_asked},
        {"Ctrl+C twice", SIGINT, AT_QUESTION::ctrl_c},
        {"Ctrl+C answered No", SIGINT, AT_QUESTION::no},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder / "config/varnex/Recovered");
        fs::remove(folder / "log.txt");
        fs::remove(folder / "work/go");
        std::ofstream(folder / "config/varnex/varnex.ini") << "\"INI_warn_unsaved\" 1\n";
        const std::string work = (folder / "work").string();
        EXPECT_EXIT(
            {
                once_ready(
                    [&] {
                        if (plot_points() < 20)
                            return false;
                        if (c.at_question == AT_QUESTION::not_asked) {
                            fail_on_question(folder / "question.txt");
                        } else {
                            ui_test_expect_modal([this, &c](ModalUnderTest& m) {
                                std::ofstream(folder / "first question.txt")
                                    << m.text() << (a_run_acquires() ? "" : " (the run had ended)");
                                fail_on_question(folder / "question.txt");
                                if (c.at_question == AT_QUESTION::ctrl_c)
                                    ::kill(::getpid(), SIGINT);
                                else
                                    m.press(id_no);
                            });
                        }
                        std::ofstream(folder / "work/go") << "go\n";
                        return true;
                    },
                    [&] {
                        if (!log_shows("FileSaveText name = [" + work + "/busy]"))
                            std::_Exit(4);
                        ::kill(::getpid(), c.signal);
                        if (c.at_question != AT_QUESTION::no)
                            return;
                        // Once the question is answered and the script let go, the status line.
                        if (!gui_shows([this] {
                                if (!fs::exists(folder / "first question.txt") ||
                                    std::any_of(std::begin(script_slots), std::end(script_slots),
                                                [](const SCRIPT_SLOT& slot) { return slot.in_use != 0; }))
                                    return false;
                                std::lock_guard hold(app_lock);
                                std::ofstream(folder / "status.txt")
                                    << status_text << (a_run_acquires() ? " (the run goes on)" : "");
                                return true;
                            }))
                            std::_Exit(5);
                        ::kill(::getpid(), SIGTERM);
                    });
                run_program(GetParam().driver, "  TimeSetTimer(20, true);\n"
                                               "}\n"
                                               "function EventTimer() {\n"
                                               "  if (!FileExists('" + work + "', 'go'))\n"
                                               "    return;\n"
                                               // One line: the stop names it whether it comes
                                               // in the save or in the loop.
                                               "  FileSaveText('" + work + "', 'busy', 'busy'); for (;;) {}\n");
            },
            testing::ExitedWithCode(0), "");
        const std::string text = log();
        EXPECT_NE(text.find("run.js 12: Script stopped, the program is asked to close"), std::string::npos) << text;
        EXPECT_EQ(text.find("without returning"), std::string::npos) << text;
        EXPECT_EQ(read_all(folder / "first question.txt"),
                  c.at_question != AT_QUESTION::not_asked
                      ? "Data in 1 unsaved plot(s) will be lost.  Are you sure you want to exit?"
                      : "");
        EXPECT_FALSE(fs::exists(folder / "question.txt")) << read_all(folder / "question.txt");
        EXPECT_EQ(read_all(folder / "status.txt"),
                  c.at_question == AT_QUESTION::no ? "Close cancelled; " + work + "/run.js stays stopped and its run ended with it" : "");
        // A second Ctrl+C cancels nothing: the words say that the program ends as on SIGTERM.
        if (c.at_question == AT_QUESTION::ctrl_c) {
            EXPECT_EQ(text.find("Close cancelled"), std::string::npos) << text;
            EXPECT_NE(text.find("Asked again to close while the question was open: the program ends without a "
                                "question, as on SIGTERM"),
                      std::string::npos)
                << text;
        }
        fs::remove(folder / "first question.txt");
        fs::remove(folder / "status.txt");
        expect_the_run_recovered();
    }
}

// The end itself is quick: from SIGTERM during a run to the process's exit, with the program's own
// stop waits, takes a busy machine under a sanitizer a few seconds. An end not done within half a
// minute is a fault, far beyond that and far short of the test's own limit: the process then ends
// with 6.
TEST_P(SigtermDuringARun, EndsTheProgramWithinSecondsKeepingTheRun)
{
    constexpr std::chrono::seconds bound{30};
    EXPECT_EXIT(
        {
            std::thread user([this, bound] {
                if (!gui_shows([] { return plot_points() >= 20; }))
                    std::_Exit(2);
                std::ofstream(folder / "signalled.txt")
                    << std::chrono::steady_clock::now().time_since_epoch().count() << std::flush;
                ::kill(::getpid(), SIGTERM);
                std::this_thread::sleep_for(bound);
                std::_Exit(6);
            });
            user.detach();
            run_program(GetParam().driver);
        },
        testing::ExitedWithCode(0), "");
    // The steady clock is the system's monotonic one, the same in both processes.
    ASSERT_TRUE(fs::exists(folder / "signalled.txt")) << log();
    const auto took = std::chrono::steady_clock::now() -
                      std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(
                          std::stoll(read_all(folder / "signalled.txt"))));
    EXPECT_LT(took, bound);
    std::printf("From SIGTERM to the end: %.2f s\n", std::chrono::duration<double>(took).count());
    EXPECT_EQ(recovery_files(folder).size(), 1u) << log();
}

INSTANTIATE_TEST_SUITE_P(RunExit, SigtermDuringARun,
                         testing::Values(InstrumentRun{"Of77300A", "Brisvale 77300A ..."},
                                         InstrumentRun{"Of6640A", "Corvane Design Nordane ..."}),
                         [](const testing::TestParamInfo<InstrumentRun>& info) { return std::string(info.param.name); });

// A recovery folder that cannot be made (a file stands in its place): the program says why and
// still ends, with 1, its last line saying that no plot was kept.
TEST_F(RunExit, SigtermWithAPlotThatCannotBeKeptSaysWhyAndEndsWithOne)
{
    ::setenv("VARNEX_SIM_DRIVER", "1", 1);
    std::ofstream(folder / "config/varnex/Recovered") << "in the way\n";
    EXPECT_EXIT(
        {
            once_the_run_holds_points([] { ::kill(::getpid(), SIGTERM); });
            run_program("Simulated phase source ...");
        },
        testing::ExitedWithCode(1), "");
    const std::string text = log();
    EXPECT_NE(text.find("Couldn't use the folder " + (folder / "config/varnex/Recovered/").string() +
                        " for the unsaved plots: it is not a folder"),
              std::string::npos)
        << text;
    // The last line says that nothing was kept, not that all went well.
    EXPECT_NE(text.find("Final exit: none of 1 unsaved plot(s) kept\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Final exit OK"), std::string::npos) << text;
}

TEST_F(RunExit, SigtermWithNothingUnsavedWritesNoFile)
{
    std::ofstream(folder / "config/varnex/varnex.ini") << "\"INI_warn_unsaved\" 1\n";
    EXPECT_EXIT(
        {
            once_ready([] { return menu_action(brisvale) != nullptr; },
                       [this] {
                           run_on_gui_thread([this] { fail_on_question(folder / "question.txt"); });
                           ::kill(::getpid(), SIGTERM);
                       });
            run_program(std::vector<std::string>{});
        },
        testing::ExitedWithCode(0), "");
    EXPECT_FALSE(fs::exists(folder / "question.txt"));
    EXPECT_FALSE(fs::exists(folder / "config/varnex/Recovered"));
    EXPECT_NE(read_all(folder / "config/varnex/varnex.ini").find("INI_window_placement"), std::string::npos);
}

TEST_F(RunExit, TheStartAfterASigtermThatKeptAPlotNamesItsFolderOnTheStatusLine)
{
    ::setenv("VARNEX_SIM_DRIVER", "1", 1);
    EXPECT_EXIT(
        {
            once_the_run_holds_points([] { ::kill(::getpid(), SIGTERM); });
            run_program("Simulated phase source ...");
        },
        testing::ExitedWithCode(0), "");
    ASSERT_EQ(recovery_files(folder).size(), 1u);
    const int points_kept = points_at_the_stop(log());
    ASSERT_GT(points_kept, 0) << log();
    // The next start opens the kept plot again, as it opens the files open at the end; the status
    // line and the plots are read once the window's menus are built (the start is over) and the
    // loads it began have ended, so a start that opens nothing is told at once.
    EXPECT_EXIT(
        {
            once_ready(
                [this] {
                    if (!started_and_loaded())
                        return false;
                    const int points = plot_points();
                    std::lock_guard hold(app_lock);
                    std::ofstream(folder / "status.txt") << status_text << "\n" << points;
                    return true;
                },
                [] { ::kill(::getpid(), SIGTERM); });
            run_program(std::vector<std::string>{});
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(read_all(folder / "status.txt"), "1 plot left unsaved when Varnex last ended was saved in " +
                                                   (folder / "config/varnex/Recovered/").string() +
                                                   " and opened again\n" + std::to_string(points_kept));
    EXPECT_EQ(recovery_files(folder).size(), 1u);
}

// A start that runs a script leaves the plots the last end kept closed, so that the script's plot
// numbers do not move, and names their folder; the note stays for the next start that shows the
// window.
TEST_F(RunExit, TheStartThatRunsAScriptLeavesTheKeptPlotsClosedAndNamesTheirFolder)
{
    const fs::path recovered = folder / "config/varnex/Recovered";
    fs::create_directories(recovered);
    fs::permissions(recovered, fs::perms::owner_all);
    std::ofstream(recovered / "kept.vxm") << "TIC 3 1\n   1.0E-9\n   2.0E-9\n   3.0E-9\n";
    // A note that its end finished: its last line is empty.
    std::ofstream(recovered / ".recovered-abcdef") << "kept.vxm\n\n";
    EXPECT_EXIT(
        {
            std::ofstream(folder / "work/count.js")
                << "function EventRunScript() {\n"
                   "  FileSaveText(\""
                << (folder / "work").string()
                << "\", \"count.txt\", \"\" + FileNumLoadedPlots());\n"
                   "}\n";
            once_ready([this] { return fs::exists(folder / "work/count.txt"); }, [] { ::kill(::getpid(), SIGTERM); });
            run_program(std::vector<std::string>{(folder / "work/count.js").string()});
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(read_all(folder / "work/count.txt"), "0");
    EXPECT_NE(log().find("1 plot left unsaved when Varnex last ended was saved in " + recovered.string() +
                         "/; the next start without a script opens it again\n"),
              std::string::npos)
        << log();
    EXPECT_TRUE(fs::exists(recovered / ".recovered-abcdef"));
    EXPECT_TRUE(fs::exists(recovered / "kept.vxm"));
}

}  // namespace
