// The whole program on a desktop whose window manager draws frames (Xvfb with openbox): started
// and quit again and again, its window comes back where the user left it, to the pixel, maximised
// or not, and maximised it keeps the restored window the user had; a placement saved on a larger
// screen starts with its title bar on a smaller one, and a window covering the screen starts in
// the panels' work area, also when the window manager announces its frame or its panels late, or
// the program looks at the frame while the window manager still builds it.
// Under the offscreen platform with two screens side by side, a window spread over both is kept;
// on layouts of screens of other sizes, touching at a corner or lying left of and above the
// origin, each placement comes onto the screens and back unchanged at the next start. Every close
// request that a taskbar sends reaches the program's close handling: idle, during a run, and while
// the unsaved-data question is up; SIGTERM, SIGHUP and the window manager's close end the program
// while a script asks again after each Cancel, waits in FileExecuteWait or sleeps in TimeSleep.
#include "file_text.h"
#include "program_run.h"
#include "x_display.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int STARTS = 10;

std::string line_of(int show, const Outer& rect)
{
    return "0x0, " + std::to_string(show) + ", (0,0), (0,0), " + text_of(rect);
}

// Reads the window until it is framed and satisfies `settled`, some seconds at most (a busy machine
// may keep the program and the window manager waiting); returns the last reading.
std::optional<ManagedWindow> watch(const std::function<std::optional<ManagedWindow>()>& read,
                                   const std::function<bool(const ManagedWindow&)>& settled)
{
    std::optional<ManagedWindow> seen;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!(seen = read()) || !seen->framed || !settled(*seen)) {
        if (std::chrono::steady_clock::now() > end)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return seen;
}

// What one start of the program showed.
struct Start {
    bool ran = false;                     // the program started, showed its window and quit when asked
    std::optional<ManagedWindow> window;  // as the window manager had it once settled
    std::string saved;                    // the placement line the program saved as it ended
    std::string log;
};

class WholeProgram : public testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("varnex_window_manager_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        for (const char* sub : {"config/varnex", "state", "home"})
            fs::create_directories(dir / sub);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::map<std::string, std::string> environment(const std::string& platform, const std::string& display = "")
    {
        std::map<std::string, std::string> e = {{"QT_QPA_PLATFORM", platform},
                                                {"HOME", (dir / "home").string()},
                                                {"XDG_CONFIG_HOME", (dir / "config").string()},
                                                {"XDG_STATE_HOME", (dir / "state").string()},
                                                {"VARNEX_LOG", (dir / "log.txt").string()}};
        if (!display.empty())
            e["DISPLAY"] = display;
        return e;
    }

    void write_placement(const std::string& line)
    {
        std::ofstream(dir / "config/varnex/varnex.ini") << "\"INI_window_placement\" " << line << "\n";
    }

    std::string saved_placement()
    {
        const std::string settings = read_all(dir / "config/varnex/varnex.ini");
        const std::string key = "\"INI_window_placement\" ";
        const size_t at = settings.find(key);
        if (at == std::string::npos)
            return "";
        const size_t end = settings.find('\n', at);
        return settings.substr(at + key.size(), end - at - key.size());
    }

    // Starts the program from varnex.ini as it stands; once it runs, calls `late` (which may let
    // the window manager frame the window late, say), waits (some seconds at most) for its window
    // to satisfy `settled`, calls `meanwhile` with the window, and quits the program as the user
    // would.
    Start start_and_quit(const std::map<std::string, std::string>& env, XDisplay* display,
                         const std::function<bool(const ManagedWindow&)>& settled,
                         const std::function<void(XDisplay&, const ManagedWindow&)>& meanwhile = {},
                         const std::function<void(XDisplay&)>& late = {})
    {
        Start start;
        fs::remove(dir / "log.txt");
        ProgramRun run({}, env);
        program = run.pid;
        // The main loop is about to run once the masks are read.
        const bool up = wait_for_text(dir / "log.txt", "Reading " + (dir / "config/varnex/masks.txt").string());
        if (up && display) {
            if (late)
                late(*display);
            start.window = watch([&] { return display->window_of(run.pid); }, settled);
            if (meanwhile && start.window)
                meanwhile(*display, *start.window);
        }
        // Under a window manager the user quits with the key q, after whatever the window saw;
        // elsewhere the program is asked to close.
        if (up && start.window)
            display->type(start.window->id, 'q');
        start.ran = up && (start.window ? run.wait_for_exit() : run.terminate()) == 0;
        start.saved = saved_placement();
        start.log = read_all(dir / "log.txt");
        return start;
    }

    // Starts the program as start_and_quit does, the window manager held still until the program
    // runs; then holds the program still while the window manager frames the window and `held`
    // runs, and calls `resumed` once the program goes on.
    Start start_framed_late(const std::map<std::string, std::string>& env, XDisplay& display,
                            const std::function<bool(const ManagedWindow&)>& settled,
                            const std::function<void(XDisplay&)>& held,
                            const std::function<void(XDisplay&)>& resumed = {})
    {
        if (!display.hold_window_manager()) {
            ADD_FAILURE() << "the window manager could not be held";
            return {};
        }
        return start_and_quit(env, &display, settled, {}, [&](XDisplay& x) {
            ::kill(program, SIGSTOP);
            x.release_window_manager();
            held(x);
            ::kill(program, SIGCONT);
            if (resumed)
                resumed(x);
        });
    }

    // The start ran, showed its window and quit, with no word about the placement.
    static testing::AssertionResult ran_quietly(const Start& start)
    {
        if (!start.ran || !start.window)
            return testing::AssertionFailure() << (start.window ? "" : "no window; ") << start.log;
        if (start.log.find("Window placement") != std::string::npos)
            return testing::AssertionFailure() << start.log;
        return testing::AssertionSuccess();
    }

    fs::path dir;
    pid_t program = -1;   // the program that start_and_quit runs
};

// A window the user moved and resized comes back to the pixel at each of ten starts, the window's
// frame (not its client area) where the user left it, with no word.
TEST_F(WholeProgram, UnderAWindowManagerEveryStartBringsTheWindowBackAsItWasLeft)
{
    XDisplay display(1600, 1200, dir);
    ASSERT_TRUE(display.ok()) << display.problem();
    const auto env = environment("xcb", display.name());

    // A new user's window starts in the middle of the screen at three quarters of its size; the
    // user drags the frame to the screen's left edge, 87 rows down, and sizes the client area.
    const Outer middle{200, 150, 1400, 1050};
    std::optional<ManagedWindow> moved;
    const auto where_dragged = [](const ManagedWindow& now) {
        return now.outer.left == 0 && now.outer.top == 87 && now.client_width == 1100 && now.client_height == 800;
    };
    const Start first = start_and_quit(
        env, &display, [&](const ManagedWindow& w) { return w.outer == middle; },
        [&](XDisplay& x, const ManagedWindow& w) {
            x.move_resize(w.id, 0, 87, 1100, 800);
            moved = watch([&] { return x.window(w.id); }, where_dragged);
        });
    ASSERT_TRUE(first.ran) << first.log;
    ASSERT_TRUE(first.window) << "no window";
    EXPECT_EQ(text_of(first.window->outer), text_of(middle));
    ASSERT_TRUE(moved && where_dragged(*moved)) << text_of(moved->outer);
    const Outer left = moved->outer;
    ASSERT_EQ(first.saved, line_of(1, left));

    for (int i = 1; i <= STARTS; ++i) {
        SCOPED_TRACE("start " + std::to_string(i) + " of the moved window");
        const Start start =
            start_and_quit(env, &display, [&](const ManagedWindow& w) { return w.outer == left; });
        ASSERT_TRUE(ran_quietly(start));
        EXPECT_EQ(text_of(start.window->outer), text_of(left));
        ASSERT_EQ(start.saved, line_of(1, left));
    }
}

// A window manager builds the frame around a window before it announces it: a program that looks
// meanwhile finds a frame no larger than the client in it, and hears only later where the window
// manager put the window before the program placed it. The window still comes back to the pixel.
TEST_F(WholeProgram, UnderAWindowManagerAFrameStillBeingBuiltIsNotTakenForTheFrame)
{
    XDisplay display(1600, 1200, dir);
    ASSERT_TRUE(display.ok()) << display.problem();
    const auto env = environment("xcb", display.name());
    const Outer left{0, 87, 1102, 912};
    write_placement(line_of(1, left));
    std::optional<ManagedWindow> framed;
    const Start start = start_framed_late(
        env, display, [&](const ManagedWindow& w) { return w.outer == left; },
        [&](XDisplay& x) {
            framed = watch([&] { return x.window_of(program); }, [](const ManagedWindow&) { return true; });
            ASSERT_TRUE(framed) << "never framed";
            ASSERT_TRUE(x.hold_window_manager()) << "the window manager could not be held";
            x.unfinish_frame(framed->id);
        },
        [&](XDisplay& x) {
            if (!framed)
                return;
            // Once the program has looked at the half-built frame, the window manager tells it
            // that it moved the frame clear of the screen's edge; once the program has taken that
            // in, the window manager announces the frame it built, and only once the program has
            // taken that in too, it answers the program's requests. (A program that answers a ping
            // has handled the events sent before it; the second ping gives it a turn of its loop
            // to act on them.)
            const auto taken_in = [&] { return x.answers_ping(framed->id) && x.answers_ping(framed->id); };
            EXPECT_TRUE(taken_in()) << "the program does not answer";
            x.tell_position(framed->id, left.left + 1, left.top);
            EXPECT_TRUE(taken_in()) << "the program does not answer";
            x.announce_frame(framed->id, framed->frame);
            EXPECT_TRUE(taken_in()) << "the program does not answer";
            x.release_window_manager();
        });
    ASSERT_TRUE(ran_quietly(start));
    EXPECT_EQ(text_of(start.window->outer), text_of(left));
    EXPECT_EQ(start.saved, line_of(1, left));
}

// Ten starts maximised: the restored window stays the user's, and restoring the window after the
// last start gives it back to the pixel, though the program learns the restored window's frame
// only after it learnt that the window is restored, and at first takes the maximised one for it.
TEST_F(WholeProgram, UnderAWindowManagerAMaximisedWindowKeepsItsRestoredWindow)
{
    XDisplay display(1600, 1200, dir);
    ASSERT_TRUE(display.ok()) << display.problem();
    const auto env = environment("xcb", display.name());
    const Outer restored{200, 150, 1400, 1050};
    write_placement(line_of(3, restored));
    for (int i = 1; i <= STARTS; ++i) {
        SCOPED_TRACE("start " + std::to_string(i) + " of the maximised window");
        const bool last = i == STARTS;
        std::optional<ManagedWindow> unmaximised;
        const Start start = start_and_quit(
            env, &display, [](const ManagedWindow& w) { return w.maximised; },
            [&](XDisplay& x, const ManagedWindow& w) {
                if (!last || !w.maximised)
                    return;
                const auto now = [&] { return x.window(w.id); };
                // The program is held still while the window manager restores the window and
                // frames it; when it goes on, the frame it finds is the maximised one again.
                ::kill(program, SIGSTOP);
                x.restore(w.id);
                const std::optional<ManagedWindow> reframed =
                    watch(now, [&](const ManagedWindow& n) { return !n.maximised && n.frame != w.frame; });
                x.announce_frame(w.id, w.frame);
                ::kill(program, SIGCONT);
                ASSERT_TRUE(reframed && !reframed->maximised) << "not restored";
                // Once the program placed its restored window, the restored window's frame arrives.
                watch(now, [&](const ManagedWindow& n) { return n.client_height != reframed->client_height; });
                x.announce_frame(w.id, reframed->frame);
                unmaximised = watch(now, [&](const ManagedWindow& n) { return !n.maximised && n.outer == restored; });
            });
        ASSERT_TRUE(ran_quietly(start));
        EXPECT_TRUE(start.window->maximised);
        if (!last) {
            ASSERT_EQ(start.saved, line_of(3, restored));
            continue;
        }
        ASSERT_TRUE(unmaximised);
        EXPECT_FALSE(unmaximised->maximised);
        EXPECT_EQ(text_of(unmaximised->outer), text_of(restored)) << "un-maximised";
        EXPECT_EQ(start.saved, line_of(1, restored));
    }
}

// A placement saved on a screen of 1600 x 1200 and started on one of 1024 x 768 is reduced to the
// screen with its title bar on it; what the program then saves comes back without a word.
TEST_F(WholeProgram, APlacementFromALargerScreenStartsWithItsTitleBarOnTheScreen)
{
    XDisplay display(1024, 768, dir);
    ASSERT_TRUE(display.ok()) << display.problem();
    const auto env = environment("xcb", display.name());
    const Outer screen{0, 0, 1024, 768};
    const std::string larger = line_of(1, {195, 57, 1405, 1082});
    write_placement(larger);
    const Start first = start_and_quit(env, &display, [&](const ManagedWindow& w) { return w.outer == screen; });
    ASSERT_TRUE(first.ran) << first.log;
    ASSERT_TRUE(first.window) << "no window";
    EXPECT_EQ(text_of(first.window->outer), text_of(screen));
    EXPECT_NE(first.log.find("Window placement '" + larger + "' is larger than its screen"), std::string::npos)
        << first.log;
    EXPECT_EQ(first.saved, line_of(1, screen));

    const Start again = start_and_quit(env, &display, [&](const ManagedWindow& w) { return w.outer == screen; });
    ASSERT_TRUE(ran_quietly(again));
    EXPECT_EQ(text_of(again.window->outer), text_of(screen));
    EXPECT_EQ(again.saved, line_of(1, screen));
}

// Under panels at the top and the bottom, a window that covers the screen is brought into the work
// area between them, though the window manager frames it only once the program has placed it, and
// announces at first a frame without its title bar; the default placement that replaces one off
// every screen lies in the work area too.
TEST_F(WholeProgram, UnderPanelsAWindowCoveringTheScreenStartsInTheWorkArea)
{
    XDisplay display(1600, 1200, dir);
    ASSERT_TRUE(display.ok()) << display.problem();
    const std::vector<uint32_t> announced = display.add_panels(40, 40, {0, 40, 1600, 1120});
    ASSERT_THAT(announced, testing::ElementsAre(0, 40, 1600, 1120));
    const auto env = environment("xcb", display.name());
    const Outer work_area{0, 40, 1600, 1160};

    const std::string covering = line_of(1, {0, 0, 1600, 1200});
    write_placement(covering);
    // When the program goes on, the frame it finds has no title bar; the one drawn comes once the
    // program has placed its window with that.
    std::optional<ManagedWindow> framed;
    std::array<uint32_t, 4> untitled{};
    const Start start = start_framed_late(
        env, display, [&](const ManagedWindow& w) { return w.outer == work_area; },
        [&](XDisplay& x) {
            framed = watch([&] { return x.window_of(program); }, [](const ManagedWindow&) { return true; });
            ASSERT_TRUE(framed) << "never framed";
            untitled = {framed->frame[0], framed->frame[1], framed->frame[0], framed->frame[3]};
            ASSERT_NE(untitled, framed->frame);
            x.announce_frame(framed->id, untitled);
        },
        [&](XDisplay& x) {
            if (!framed)
                return;
            const int untitled_height = 1120 - int(untitled[2] + untitled[3]);
            const std::optional<ManagedWindow> placed = watch(
                [&] { return x.window(framed->id); },
                [&](const ManagedWindow& w) { return w.client_height == untitled_height; });
            ASSERT_EQ(placed->client_height, untitled_height) << "not placed with the frame first announced";
            x.announce_frame(framed->id, framed->frame);
        });
    ASSERT_TRUE(start.ran) << start.log;
    ASSERT_TRUE(start.window) << "no window";
    EXPECT_EQ(text_of(start.window->outer), text_of(work_area));
    EXPECT_NE(start.log.find("Window placement '" + covering + "' is larger than its screen"), std::string::npos)
        << start.log;
    EXPECT_EQ(start.saved, line_of(1, work_area));
    const Start again = start_and_quit(env, &display, [&](const ManagedWindow& w) { return w.outer == work_area; });
    ASSERT_TRUE(ran_quietly(again));
    EXPECT_EQ(again.saved, line_of(1, work_area));

    // The default: three quarters of the work area each way, in its middle.
    const Outer middle{200, 180, 1400, 1020};
    const std::string off = line_of(1, {5000, 40, 5640, 520});
    write_placement(off);
    const Start fallback = start_and_quit(env, &display, [&](const ManagedWindow& w) { return w.outer == middle; });
    ASSERT_TRUE(fallback.ran) << fallback.log;
    ASSERT_TRUE(fallback.window) << "no window";
    EXPECT_EQ(text_of(fallback.window->outer), text_of(middle));
    EXPECT_EQ(fallback.saved, line_of(1, middle));
    EXPECT_NE(fallback.log.find("Window placement '" + off + "' lies off every screen"), std::string::npos)
        << fallback.log;
}

// Panels that the window manager announces only after the program placed a window covering the
// screen, together with the window's frame: the window starts in the work area between them.
TEST_F(WholeProgram, UnderPanelsAnnouncedLateAWindowCoveringTheScreenStartsInTheWorkArea)
{
    XDisplay display(1600, 1200, dir);
    ASSERT_TRUE(display.ok()) << display.problem();
    const auto env = environment("xcb", display.name());
    const Outer work_area{0, 25, 1600, 1160};
    write_placement(line_of(1, {0, 0, 1600, 1200}));
    const Start start = start_framed_late(env, display, [&](const ManagedWindow& w) { return w.outer == work_area; },
                                          [](XDisplay& x) {
                                              EXPECT_THAT(x.add_panels(25, 40, {0, 25, 1600, 1135}),
                                                          testing::ElementsAre(0, 25, 1600, 1135));
                                          });
    ASSERT_TRUE(start.ran) << start.log;
    ASSERT_TRUE(start.window) << "no window";
    EXPECT_EQ(text_of(start.window->outer), text_of(work_area));
    EXPECT_EQ(start.saved, line_of(1, work_area));
}

// Whether the condition holds within ten seconds (a busy machine may keep the program waiting).
bool within_seconds(const std::function<bool()>& holds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!holds()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Close requests sent as a taskbar sends them (the window manager passes each on as
// WM_DELETE_WINDOW) all reach the close handling. Without data the program ends. With a run going
// on, and once it stopped, each of thirty brings the unsaved-data question, which closed keeps the
// program; a request while the question is up ends it as No and asks again; Yes ends the program.
TEST_F(WholeProgram, UnderAWindowManagerEveryCloseRequestOfATaskbarReachesTheCloseHandling)
{
    XDisplay display(1600, 1200, dir);
    ASSERT_TRUE(display.ok()) << display.problem();
    auto env = environment("xcb", display.name());
    const fs::path log = dir / "log.txt";
    const auto window_of = [&](pid_t pid) {
        return watch([&] { return display.window_of(pid); }, [](const ManagedWindow&) { return true; });
    };
    {
        ProgramRun idle({}, env);
        ASSERT_TRUE(wait_for_text(log, "Reading " + (dir / "config/varnex/masks.txt").string()));
        const std::optional<ManagedWindow> main = window_of(idle.pid);
        ASSERT_TRUE(main && main->framed) << "no window";
        display.close(main->id);
        ASSERT_EQ(idle.wait_for_exit(), 0) << read_all(log);
        EXPECT_NE(read_all(log).find("WinExit called"), std::string::npos) << read_all(log);
    }

    // A run of the simulated driver that goes on until it is stopped.
    env["VARNEX_SIM_DRIVER"] = "1";
    const fs::path script = dir / "run.js";
    std::ofstream(script) << "function EventRunScript() {\n"
                             "  AcqClearParams();\n"
                             "  AcqSetParam(\"Duration Type\", \"1\");\n"
                             "  AcqSetParam(\"Duration\", \"3000\");\n"
                             "  ScriptShowTTY(false);\n"
                             "  AcqStartAcquisition(\"Simulated phase source ...\", true);\n"
                             "}\n";
    fs::remove(log);
    ProgramRun run({script.string()}, env);
    ASSERT_TRUE(wait_for_text(log, "Acquisition in progress")) << read_all(log);
    const std::optional<ManagedWindow> main = window_of(run.pid);
    ASSERT_TRUE(main && main->framed) << "no window";
    // The window of a message box with that caption while one is up, else 0.
    const auto box = [&](const char* caption) -> xcb_window_t {
        for (const xcb_window_t w : display.windows_of(run.pid))
            if (w != main->id && display.title(w) == caption)
                return w;
        return 0;
    };
    const auto question = [&] { return box("Warning"); };
    for (int i = 1; i <= 30; ++i) {
        SCOPED_TRACE("request " + std::to_string(i));
        if (i == 16) {
            // Space, and Yes to "Terminate ... acquisition?", stop the run.
            display.type(main->id, ' ');
            xcb_window_t confirm = 0;
            ASSERT_TRUE(within_seconds([&] { return (confirm = box("Confirm")) != 0; })) << "not asked to stop";
            display.type(confirm, 'y');
            ASSERT_TRUE(wait_for_text(log, "Acquisition terminated")) << read_all(log);
        }
        display.close(main->id);
        xcb_window_t asked = 0;
        ASSERT_TRUE(within_seconds([&] { return (asked = question()) != 0; })) << "no question";
        display.close(asked);
        ASSERT_TRUE(within_seconds([&] { return question() == 0; })) << "the question stayed";
    }
    display.close(main->id);
    xcb_window_t first = 0;
    ASSERT_TRUE(within_seconds([&] { return (first = question()) != 0; })) << "no question";
    display.close(main->id);
    xcb_window_t again = 0;
    ASSERT_TRUE(within_seconds([&] { return (again = question()) != 0 && again != first; }))
        << "the request while the question was up was lost";
    display.type(again, 'y');
    EXPECT_EQ(run.wait_for_exit(), 0) << read_all(log);
    EXPECT_NE(read_all(log).find("WinExit called"), std::string::npos) << read_all(log);
}

// How an end is asked for.
enum class END { sigterm, sighup, window_manager };

// How a script holds the main loop: it asks again after each Cancel, waits in FileExecuteWait for
// a program of a minute, sleeps ten minutes after a program it started has ended, or runs
// JavaScript that never returns and calls no script function once that program has ended.
enum class HOLD { ask_again, execute_wait, sleep, busy };

struct HeldEnd {
    const char* name;
    HOLD hold;
    END end;
};

void PrintTo(const HeldEnd& c, std::ostream* out) { *out << c.name; }

class EndWhileAScriptHoldsTheLoop : public WholeProgram, public testing::WithParamInterface<HeldEnd> {};

// A script keeps the main loop from the end: it asks again whenever its text box is cancelled, it
// waits in FileExecuteWait for a program of a minute, it sleeps in TimeSleep, or its JavaScript is
// busy in a loop. SIGTERM, SIGHUP and the window manager's close each end the program with its
// settings saved, a started program left running. The busy script is stopped for the end asked
// for, not by the script limit.
TEST_P(EndWhileAScriptHoldsTheLoop, UnderAWindowManagerEachEndsTheProgramWithItsSettingsSaved)
{
    const HeldEnd& c = GetParam();
    XDisplay display(1600, 1200, dir);
    ASSERT_TRUE(display.ok()) << display.problem();
    const fs::path log = dir / "log.txt";
    const fs::path started = dir / "program.pid";
    const fs::path tool = dir / "tool.sh";
    std::ofstream(tool) << "#!/bin/sh\necho $$ > " << started.string() << ".part && mv " << started.string() << ".part "
                        << started.string() << "\n" << (c.hold == HOLD::execute_wait ? "exec sleep 60\n" : "");
    fs::permissions(tool, fs::perms(0755));
    const fs::path script = dir / "held.js";
    std::ofstream(script) << "function EventRunScript() {\n"
                          << (c.hold == HOLD::ask_again
                                  ? "  var field = {value: ''};\n"
                                    "  while ((ScriptGetString('Name', 'Your name?', field, 'OK'), field.value == '')) {}\n"
                                  // The loop on the same line: the stop names it whether the
                                  // end comes before the wait returns or in the loop.
                                  : "  FileExecuteWait('" + tool.string() + "');" +
                                        (c.hold == HOLD::busy ? " for (;;) {}" : "") + "\n")
                          << (c.hold == HOLD::sleep ? "  TimeSleep(600000);\n" : "")
                          << "}\n";
    ProgramRun run({script.string()}, environment("xcb", display.name()));
    ASSERT_TRUE(wait_for_text(log, "Reading " + (dir / "config/varnex/masks.txt").string()));
    const std::optional<ManagedWindow> main =
        watch([&] { return display.window_of(run.pid); }, [](const ManagedWindow&) { return true; });
    ASSERT_TRUE(main && main->framed) << "no window";
    const auto box_up = [&] {
        for (const xcb_window_t w : display.windows_of(run.pid))
            if (display.title(w) == "Name")
                return true;
        return false;
    };
    ASSERT_TRUE(within_seconds([&] { return c.hold == HOLD::ask_again ? box_up() : fs::exists(started); })) << read_all(log);
    switch (c.end) {
    case END::sigterm: ::kill(run.pid, SIGTERM); break;
    case END::sighup: ::kill(run.pid, SIGHUP); break;
    case END::window_manager: display.close(main->id); break;
    }
    EXPECT_EQ(run.wait_for_exit(), 0) << read_all(log);
    EXPECT_NE(read_all(log).find("WinExit called"), std::string::npos) << read_all(log);
    EXPECT_FALSE(saved_placement().empty()) << "the settings were not saved";
    if (c.hold == HOLD::busy) {
        EXPECT_NE(read_all(log).find(script.string() + " 2: Script stopped, the program is asked to close"), std::string::npos)
            << read_all(log);
    }
    if (c.hold == HOLD::execute_wait) {
        const pid_t program = std::stoi(read_all(started));
        EXPECT_EQ(::kill(program, SIGKILL), 0) << "the started program did not run on";
    }
}

INSTANTIATE_TEST_SUITE_P(WholeProgram, EndWhileAScriptHoldsTheLoop,
                         testing::Values(HeldEnd{"AskingAgainSigterm", HOLD::ask_again, END::sigterm},
                                         HeldEnd{"AskingAgainSighup", HOLD::ask_again, END::sighup},
                                         HeldEnd{"AskingAgainWindowManagerClose", HOLD::ask_again, END::window_manager},
                                         HeldEnd{"ExecuteWaitSigterm", HOLD::execute_wait, END::sigterm},
                                         HeldEnd{"ExecuteWaitSighup", HOLD::execute_wait, END::sighup},
                                         HeldEnd{"ExecuteWaitWindowManagerClose", HOLD::execute_wait, END::window_manager},
                                         HeldEnd{"SleepSigterm", HOLD::sleep, END::sigterm},
                                         HeldEnd{"SleepSighup", HOLD::sleep, END::sighup},
                                         HeldEnd{"SleepWindowManagerClose", HOLD::sleep, END::window_manager},
                                         HeldEnd{"BusySigterm", HOLD::busy, END::sigterm},
                                         HeldEnd{"BusySighup", HOLD::busy, END::sighup}),
                         [](const testing::TestParamInfo<HeldEnd>& info) { return std::string(info.param.name); });

// Qt's offscreen platform with two screens of 1600 x 1200 side by side: a window the user spread
// over both comes back as it was, without a word.
TEST_F(WholeProgram, AWindowSpreadOverTwoScreensIsKept)
{
    std::ofstream(dir / "screens.json") << R"({"screens": [
        {"name": "left", "x": 0, "y": 0, "width": 1600, "height": 1200},
        {"name": "right", "x": 1600, "y": 0, "width": 1600, "height": 1200}]})";
    const auto env = environment("offscreen:configfile=" + (dir / "screens.json").string());
    const std::string spread = line_of(1, {200, 60, 2400, 960});
    write_placement(spread);
    for (int i = 1; i <= 2; ++i) {
        SCOPED_TRACE("start " + std::to_string(i));
        const Start start = start_and_quit(env, nullptr, {});
        ASSERT_TRUE(start.ran) << start.log;
        EXPECT_EQ(start.log.find("Window placement"), std::string::npos) << start.log;
        EXPECT_EQ(start.saved, spread);
    }
}

}  // namespace

namespace {

// A placement line's show command and rectangle.
struct Saved {
    int show = 0;
    Outer rect;
};

std::optional<Saved> parse(const std::string& line)
{
    Saved s;
    if (std::sscanf(line.c_str(), "0x%*x, %d, (%*d,%*d), (%*d,%*d), (%d,%d,%d,%d)", &s.show, &s.rect.left, &s.rect.top,
                    &s.rect.right, &s.rect.bottom) != 5)
        return std::nullopt;
    return s;
}

// Every corner of the rectangle lies on one of the screens.
bool on_screens(const Outer& rect, const std::vector<Outer>& screens)
{
    const auto shown = [&](int x, int y) {
        return std::any_of(screens.begin(), screens.end(), [&](const Outer& s) {
            return x >= s.left && x < s.right && y >= s.top && y < s.bottom;
        });
    };
    return rect.right > rect.left && rect.bottom > rect.top && shown(rect.left, rect.top) &&
           shown(rect.right - 1, rect.top) && shown(rect.left, rect.bottom - 1) && shown(rect.right - 1, rect.bottom - 1);
}

// One placement started twice on a layout of screens.
struct PlacementCase {
    const char* what;
    std::vector<Outer> screens;
    std::string line;      // varnex.ini's placement line; empty: no varnex.ini
    std::string warning;   // what the first start says of it; empty: nothing
    int show = 1;          // the show command saved
    std::optional<Outer> placed;   // the window saved, where the case fixes it
};

const Outer SCREEN_1600{0, 0, 1600, 1200};
const Outer DEFAULT_1600{200, 150, 1400, 1050};   // three quarters of that screen, in its middle

// Each start of a placement brings the window onto the screens; what the first start saved comes
// back at the second without a word.
class PlacementsOnLayouts : public WholeProgram {
protected:
    void check(const PlacementCase& c, const std::map<std::string, std::string>& env, XDisplay* display)
    {
        SCOPED_TRACE(std::string(c.what) + ": " + (c.line.empty() ? "no varnex.ini" : c.line));
        fs::remove(dir / "config/varnex/varnex.ini");
        if (!c.line.empty())
            write_placement(c.line);
        const auto shown = [&](const ManagedWindow& w) { return c.show == 3 ? w.maximised : on_screens(w.outer, c.screens); };
        const Start first = start_and_quit(env, display, shown);
        ASSERT_TRUE(first.ran) << first.log;
        if (c.warning.empty()) {
            EXPECT_EQ(first.log.find("Window placement"), std::string::npos) << first.log;
        } else {
            EXPECT_NE(first.log.find("Window placement '" + c.line + "' " + c.warning), std::string::npos)
                << first.log;
        }
        if (display) {
            ASSERT_TRUE(first.window);
            EXPECT_TRUE(shown(*first.window)) << text_of(first.window->outer);
        }
        const std::optional<Saved> saved = parse(first.saved);
        ASSERT_TRUE(saved) << first.saved;
        EXPECT_EQ(saved->show, c.show);
        EXPECT_TRUE(on_screens(saved->rect, c.screens)) << first.saved;
        if (c.placed) {
            EXPECT_EQ(text_of(saved->rect), text_of(*c.placed));
        }

        const Start again = start_and_quit(env, display, shown);
        ASSERT_TRUE(again.ran) << again.log;
        EXPECT_EQ(again.log.find("Window placement"), std::string::npos) << again.log;
        EXPECT_EQ(again.saved, first.saved);
    }

    std::map<std::string, std::string> offscreen(const std::vector<Outer>& screens)
    {
        std::ofstream layout(dir / "screens.json");
        layout << R"({"screens": [)";
        for (size_t i = 0; i < screens.size(); ++i) {
            const Outer& s = screens[i];
            layout << (i ? "," : "") << R"({"name": "s)" << i << R"(", "x": )" << s.left << R"(, "y": )" << s.top
                   << R"(, "width": )" << s.right - s.left << R"(, "height": )" << s.bottom - s.top << "}";
        }
        layout << "]}";
        layout.close();
        return environment("offscreen:configfile=" + (dir / "screens.json").string());
    }
};

// The cases that one screen shows, under openbox and on the offscreen platform alike.
const PlacementCase ONE_SCREEN[] = {
    {"the default on a screen just too small for it", {{0, 0, 640, 480}}, "", "", 1, std::nullopt},
    {"the default on a screen smaller than a usable window", {{0, 0, 320, 240}}, "", "", 1, Outer{0, 0, 320, 240}},
    {"a window smaller than a usable one at the right edge", {{0, 0, 800, 600}}, "0x0, 1, (0,0), (0,0), (790,100,800,110)",
     "is smaller than a usable window", 1, std::nullopt},
    {"a reversed rectangle", {SCREEN_1600}, "0x0, 1, (0,0), (0,0), (1400,1000,200,150)",
     "holds no window's rectangle; the default placement is used", 1, DEFAULT_1600},
    {"an empty rectangle", {SCREEN_1600}, "0x0, 1, (0,0), (0,0), (500,500,100,100)",
     "holds no window's rectangle; the default placement is used", 1, DEFAULT_1600},
    {"a maximised window whose restored window lies off every screen", {SCREEN_1600},
     "0x0, 3, (0,0), (0,0), (-50000,-50000,50000,50000)", "", 3, DEFAULT_1600},
    {"a maximised window whose restored window is larger than the screen", {SCREEN_1600},
     "0x0, 3, (0,0), (0,0), (0,0,3000,2000)", "", 3, SCREEN_1600},
};

TEST_F(PlacementsOnLayouts, OnTheOffscreenPlatform)
{
    const std::vector<Outer> two = {SCREEN_1600, {1600, 0, 2880, 1024}};
    std::vector<PlacementCase> cases(std::begin(ONE_SCREEN), std::end(ONE_SCREEN));
    cases.push_back({"a window spread over two screens", two, "0x0, 1, (0,0), (0,0), (200,60,2400,960)", "", 1,
                     Outer{200, 60, 2400, 960}});
    cases.push_back({"a window reaching past the right screen", two, "0x0, 1, (0,0), (0,0), (2000,100,4500,900)",
                     "reaches past the screens; the window is moved onto them", 1, Outer{380, 100, 2880, 900}});
    cases.push_back({"a window too tall for the screens and past the right one", two,
                     "0x0, 1, (0,0), (0,0), (1700,0,4000,2000)", "is larger than its screen", 1,
                     Outer{580, 0, 2880, 1024}});
    cases.push_back({"a window past the right screen and below it", two, "0x0, 1, (0,0), (0,0), (2000,600,3400,1150)",
                     "reaches past the screens; the window is moved onto them", 1, Outer{1480, 474, 2880, 1024}});
    const std::vector<Outer> corner = {SCREEN_1600, {1600, 1200, 2880, 2224}};
    cases.push_back({"a window past the screens that touch at a corner, too tall for the lower one", corner,
                     "0x0, 1, (0,0), (0,0), (1700,1300,2700,2400)",
                     "reaches past the screens; the window is moved onto them", 1, Outer{600, 100, 1600, 1200}});
    const std::vector<Outer> left_and_above = {{-1280, -200, 0, 824}, SCREEN_1600};
    cases.push_back({"a window on a screen left of and above the origin", left_and_above,
                     "0x0, 1, (0,0), (0,0), (-1000,-100,-200,500)", "", 1, Outer{-1000, -100, -200, 500}});
    const std::vector<Outer> negative = {{-1600, -1200, 0, 0}};
    cases.push_back({"a window covering a screen left of and above the origin", negative,
                     "0x0, 1, (0,0), (0,0), (-1600,-1200,0,0)", "", 1, Outer{-1600, -1200, 0, 0}});
    for (const PlacementCase& c : cases)
        check(c, offscreen(c.screens), nullptr);
}

TEST_F(PlacementsOnLayouts, UnderAWindowManager)
{
    for (const PlacementCase& c : ONE_SCREEN) {
        const Outer& screen = c.screens.front();
        XDisplay display(screen.right, screen.bottom, dir);
        ASSERT_TRUE(display.ok()) << display.problem();
        check(c, environment("xcb", display.name()), &display);
    }
}

}  // namespace

