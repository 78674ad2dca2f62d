#include "core/processes.h"

#include "console_capture.h"
#include "core/printf_recorder.h"
#include "core/wait_until.h"
#include "core/watch_clock.h"
#include "platform/sys/fake_opener.h"
#include "platform/sys/scoped_env.h"
#include "platform/ui/ui_app.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

TEST(Processes, Win32ExecRunsTheCommandLineWithQuotedArguments)
{
    const fs::path out = fs::temp_directory_path() / ("varnex-exec-" + std::to_string(getpid()));
    const std::string command = "sh -c \"printf '%s|' \\\"$0\\\" \\\"$1\\\" > " + out.string() + "\" \"two words\" \"\"";
    testing::internal::CaptureStdout();
    const bool started = win32_exec(command.c_str(), true, 0, false);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(started);
    EXPECT_EQ(printed, "Win32Exec(" + command + ")\n");
    std::ifstream in(out);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "two words||");
    fs::remove(out);
}

TEST(Processes, Win32ExecOfAMissingProgramIsFalse)
{
    ConsoleCapture console;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(win32_exec("varnex-no-such-program --flag", true, 0, false));
    EXPECT_FALSE(win32_exec("", false, 0, false));
    testing::internal::GetCapturedStdout();
}

// The file to open is there; what is missing is the desktop's opener, or its leave to run.
TEST(Processes, ShellOpenSaysWhyTheOpenerCouldNotStart)
{
    const fs::path bin = fs::temp_directory_path() / ("varnex-no-opener-" + std::to_string(getpid()));
    fs::create_directories(bin);
    const fs::path masks = bin / "masks.txt";
    std::ofstream(masks) << "mask\n";
    ScopedEnv path("PATH", bin.c_str());
    struct CASE {
        bool opener_present;
        const char* reason;
    };
    for (const CASE& c : {CASE{false, "the desktop's opener xdg-open is not installed"},
                          CASE{true, "Permission denied"}}) {
        if (c.opener_present)
            std::ofstream(bin / "xdg-open") << "#!/bin/sh\n";   // not executable
        ConsoleCapture console;
        shell_open(masks.c_str());
        EXPECT_EQ(std::string(last_warning_text), "Cannot open " + masks.string() + ": " + c.reason);
    }
    fs::remove_all(bin);
}

// An opener that starts and then fails (no program for the file, no desktop to show it on) is
// reported once it has ended, through the warning the caller names, from the GUI thread's queue:
// nothing waits for the opener meanwhile.
TEST(Processes, ShellOpenReportsAnOpenerThatFailsAfterItStarted)
{
    ASSERT_TRUE(ui_startup());
    const fs::path bin = fs::temp_directory_path() / ("varnex-failing-opener-" + std::to_string(getpid()));
    fs::create_directories(bin);
    const fs::path masks = bin / "masks.txt";
    std::ofstream(masks) << "mask\n";
    ScopedEnv path("PATH", bin.c_str());
    struct CASE {
        const char* opener;
        const char* reason;
    };
    for (const CASE& c : {CASE{"exit 4", "the desktop's opener xdg-open failed (exit status 4)"},
                          CASE{"kill -KILL $$", "the desktop's opener xdg-open was ended by signal 9"}}) {
        write_fake_opener(bin, c.opener);
        recorded_printf.clear();
        shell_open(masks.c_str(), record_printf);
        EXPECT_TRUE(recorded_printf.empty());
        ASSERT_TRUE(wait_until([] {
            ui_run_pending_calls();
            return !recorded_printf.empty();
        })) << c.opener;
        EXPECT_EQ(recorded_printf, std::vector<std::string>{"Cannot open " + masks.string() + ": " + c.reason});
    }
    fs::remove_all(bin);
}

// The watch on the opener hears its end from the thread that collects it, while the pumps go on:
// at once for an opener that ends, after the grace time on the watch's clock for one that keeps
// running, at the pump where stop() turns true; an opener that cannot start is never watched.
TEST(Processes, OpenAndWatchEndsWithTheOpenerTheGraceTimeOrTheStop)
{
    static int stop_at_pump;   // 0: never
    stop_at_pump = 0;
    const auto stop = [] { return stop_at_pump != 0 && WatchClock::pumps >= stop_at_pump; };
    constexpr int64_t GRACE_US = 3'000'000;

    const fs::path bin = fs::temp_directory_path() / ("varnex-watched-opener-" + std::to_string(getpid()));
    const std::string with_opener = bin.string() + ":" + std::getenv("PATH");
    // Runs until the test lets it go (or its folder is gone), then leaves a mark that it has ended.
    const std::string keeps_running =
        "while [ ! -e \"$0.stop\" ] && [ -e \"$0\" ]; do sleep 0.02; done; : > \"$0.ended\"";
    const std::string address = "https://example.org/setup";
    const std::string cannot_open = "Cannot open " + address + ": the desktop's opener xdg-open ";
    struct CASE {
        const char* name;
        std::string opener;   // empty: none installed
        int64_t step_us;
        int stop_at_pump;
        bool result;
        std::vector<std::string> reports;
    };
    const CASE cases[] = {
        {"fails at once", "exit 3", 0, 0, false, {cannot_open + "failed (exit status 3)"}},
        {"succeeds at once", "exit 0", 0, 0, true, {}},
        {"keeps running", keeps_running, 1'000'000, 0, true, {}},
        {"stopped", keeps_running, 0, 4, true, {}},
        {"not installed", "", 1'000'000, 0, false, {cannot_open + "is not installed"}},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(bin);
        fs::create_directories(bin);
        if (!c.opener.empty())
            write_fake_opener(bin, c.opener);
        ScopedEnv path("PATH", c.opener.empty() ? bin.c_str() : with_opener.c_str());
        WatchClock::reset(c.step_us);
        stop_at_pump = c.stop_at_pump;
        recorded_printf.clear();
        EXPECT_EQ(open_and_watch(address.c_str(), GRACE_US, WatchClock::timing(), stop, record_printf), c.result);
        EXPECT_EQ(recorded_printf, c.reports);
        if (c.opener == keeps_running) {
            EXPECT_EQ(WatchClock::now_us >= GRACE_US, c.stop_at_pump == 0);
            EXPECT_EQ(WatchClock::pumps, c.stop_at_pump != 0 ? c.stop_at_pump : GRACE_US / c.step_us);
            const std::string opener = (bin / "xdg-open").string();
            EXPECT_FALSE(fs::exists(opener + ".ended")) << "the watch ended while the opener ran";
            std::ofstream(opener + ".stop").close();
            EXPECT_TRUE(wait_until([&] { return fs::exists(opener + ".ended"); }));
        }
    }
    fs::remove_all(bin);
}
