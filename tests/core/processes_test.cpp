#include "core/processes.h"

#include "console_capture.h"
#include "core/printf_recorder.h"
#include "core/wait_until.h"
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
