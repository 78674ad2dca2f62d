#include "core/processes.h"

#include "console_capture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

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
