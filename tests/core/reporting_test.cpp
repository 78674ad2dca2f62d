#include "core/reporting.h"

#include "console_capture.h"
#include "fake_clocks.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name(name)
    {
        if (const char* old = std::getenv(name))
            saved = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { saved ? setenv(name, saved->c_str(), 1) : unsetenv(name); }

private:
    const char* name;
    std::optional<std::string> saved;
};

// Clean display state, console text captured, logging into a fresh file, hand-driven clocks.
class Reporting : public testing::Test {
protected:
    void SetUp() override
    {
        alert_text[0] = status_text[0] = transient_text[0] = last_warning_text[0] = last_logged_status[0] = 0;
        alert_deadline = transient_deadline = 0;
        last_warning_ms = 0;
        redraw_request = 0;
        dir = fs::path(testing::TempDir()) / ("reporting_test_" + std::to_string(getpid()));
        fs::remove_all(dir);
        log_file = dir / "a" / "b" / "log.txt";
        saved_path = log_path();
        ASSERT_TRUE(set_log_path(log_file.c_str()));
        set_logging(true);
        clocks.advance_ms(10000);
    }
    void TearDown() override
    {
        set_logging(false);
        set_log_path(saved_path.c_str());
        fs::remove_all(dir);
    }

    std::string log() { return read_file(log_file); }

    FakeClocks clocks;
    ConsoleCapture console;
    fs::path dir;
    fs::path log_file;
    std::string saved_path;
};

// A run's thread goes on printing its end after the test saw the run's state change and read the
// console: every line reaches the console once, in order, however the readings fall between them.
TEST(ConsoleCaptureOfARunsThread, ReadsWhatAThreadStillWritesAndLosesNone)
{
    constexpr int LINES = 20000;
    ConsoleCapture console;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < LINES; ++i)
            log_printf("line %d\n", i);
        done = true;
    });
    std::string text;
    while (!done)
        text += console.take();
    writer.join();
    text += console.take();
    std::istringstream lines(text);
    int expected = 0;
    for (std::string line; std::getline(lines, line) && line == "line " + std::to_string(expected);)
        ++expected;
    EXPECT_EQ(expected, LINES);
}

TEST_F(Reporting, TextsFormattedTwiceShowTheirArguments)
{
    VX_warning_printf("%s-%d-%.1f", "abc", 42, 2.5);
    EXPECT_STREQ(status_text, "abc-42-2.5");
    EXPECT_STREQ(alert_text, "abc-42-2.5");

    VX_failure_printf("%s/%d", "lost", 7);
    EXPECT_STREQ(alert_text, "lost/7");
    EXPECT_STREQ(status_text, "lost/7");
}

TEST_F(Reporting, UserErrorSetsTheAlertAndItsDeadline)
{
    VX_user_error_printf("Bad %s", "value");
    EXPECT_STREQ(alert_text, "Bad value");
    EXPECT_EQ(alert_deadline, time_get_time() + 10000);
    EXPECT_EQ(redraw_request, 1);
    const std::string out = console.take();
    EXPECT_EQ(out.rfind("Bad value\n", 0), 0u) << out;
    EXPECT_NE(out.find("SystemNotification"), std::string::npos);

    VX_user_error_printf("%s", "");
    EXPECT_EQ(console.take(), "\n");   // no sound either
    EXPECT_EQ(alert_deadline, 0u);
}

TEST_F(Reporting, StatusOfOneBlankKeepsTheAlertAndAnEmptyOneClearsIt)
{
    VX_user_error_printf("Broken");
    VX_status_printf(" ");
    EXPECT_STREQ(alert_text, "Broken");
    EXPECT_NE(alert_deadline, 0u);
    VX_status_printf("%s", "");
    EXPECT_STREQ(alert_text, "");
    EXPECT_EQ(alert_deadline, 0u);
}

TEST_F(Reporting, ProgressStatusIsShownButNotLogged)
{
    VX_status_printf("Loading . . . 10%%");
    EXPECT_STREQ(status_text, "Loading . . . 10%");
    VX_status_printf("Loading . . . 10%%");
    VX_status_printf("Done");
    VX_status_printf("Done");
    EXPECT_EQ(console.take(), "Done\n");
    EXPECT_EQ(log().find("Loading"), std::string::npos);
}

TEST_F(Reporting, DifferentWarningWithinTwoSecondsIsDropped)
{
    VX_warning_printf("first");
    clocks.advance_ms(1500);
    redraw_request = 0;
    VX_warning_printf("second");
    EXPECT_STREQ(status_text, "first");
    EXPECT_STREQ(alert_text, "first");
    EXPECT_EQ(redraw_request, 0);

    VX_warning_printf("first");   // the same text is always accepted
    clocks.advance_ms(600);
    VX_warning_printf("second");
    EXPECT_STREQ(status_text, "second");
    EXPECT_STREQ(alert_text, "second");

    EXPECT_EQ(console.take(), "first\nfirst\nsecond\n");
}

TEST_F(Reporting, AGroupTellsEveryReportAndKeepsTheMostSeriousShown)
{
    {
        REPORT_GROUP files;
        VX_warning_printf("cut");
        VX_warning_printf("empty");   // not held back
        VX_status_printf("Loaded");
        EXPECT_STREQ(status_text, "empty");
        EXPECT_STREQ(alert_text, "empty");
        VX_failure_printf("unreadable");
        VX_warning_printf("late");
        EXPECT_STREQ(status_text, "unreadable");
        EXPECT_STREQ(alert_text, "unreadable");
        EXPECT_EQ(console.take(), "cut\nempty\nLoaded\nunreadable\n   Sound \"SystemNotification\"\nlate\n");
    }
    VX_status_printf("Done");   // the group has closed
    EXPECT_STREQ(status_text, "Done");
    EXPECT_STREQ(alert_text, "");
}

TEST_F(Reporting, ColoursReachTheConsoleOnlyWhenItIsATerminal)
{
    // A file (the console capture) gets plain text; a terminal gets the warning in yellow.
    VX_warning_printf("to a file");
    EXPECT_EQ(console.take(), "to a file\n");

    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    FILE* terminal = ::fdopen(::open(::ptsname(master), O_WRONLY | O_NOCTTY), "w");
    ASSERT_NE(terminal, nullptr);
    FILE* previous = set_console_stream(terminal);
    clocks.advance_ms(3000);
    VX_warning_printf("to a terminal");
    char escaped[] = "\33[01m\33[33mkept\33[0m";
    EXPECT_STREQ(ansi_console_text(escaped), "\33[01m\33[33mkept\33[0m");
    set_console_stream(previous);
    // Nothing written must fail the test, not block it.
    pollfd ready{master, POLLIN, 0};
    char received[256] = {};
    const ssize_t n = ::poll(&ready, 1, 500) == 1 ? ::read(master, received, sizeof received - 1) : 0;
    std::fclose(terminal);
    ::close(master);
    ASSERT_GT(n, 0);
    EXPECT_NE(std::string(received).find("\33[01m\33[33mto a terminal"), std::string::npos) << received;

    char plain[] = "\33[01m\33[33mcut\33[0m";
    EXPECT_STREQ(ansi_console_text(plain), "cut");
}

TEST_F(Reporting, DebugForms)
{
    struct Case {
        const char* text;
        const char* out;
    };
    const Case cases[] = {
        {"x", "x"},
        {"", "   \n"},
        {"Value = ", "   Value = "},
        {"Value=", "   Value="},
        {";a;", "a"},
        {";left", "left\n"},
        {"part;", "   part"},
        {"line \t\n", "   line\n"},
        {";", ";"},
        {";;", ""},
    };
    for (const Case& c : cases) {
        VX_debug_printf("%s", c.text);
        EXPECT_EQ(console.take(), c.out) << '"' << c.text << '"';
    }

    char long_text[400];
    std::memset(long_text, 'q', sizeof long_text - 1);
    long_text[sizeof long_text - 1] = 0;
    VX_debug_printf("%s", long_text);
    EXPECT_EQ(console.take().size(), 255u);
}

TEST_F(Reporting, DebugPartsBuildOneLogLine)
{
    VX_debug_printf("\n");   // end whatever line the log holds
    VX_debug_printf("Frequency =");
    VX_debug_printf("%d\n", 10);
    const std::string text = log();
    const std::string line = "]    Frequency =   10\n";
    EXPECT_EQ(text.substr(text.size() - line.size()), line) << text;
}

TEST_F(Reporting, LogPrefixFollowsLineEndsAndDropsEscapes)
{
    log_printf("start\n");
    log_printf("one ");
    log_printf("two\n");
    VX_warning_printf("careful");
    const std::string text = log();
    const size_t after_first = text.find('\n') + 1;
    const std::string rest = text.substr(after_first);
    ASSERT_EQ(rest.front(), '[') << text;
    EXPECT_EQ(rest.substr(rest.find("] ") + 2, 8), "one two\n");
    const std::string last = rest.substr(rest.find('\n') + 1);
    EXPECT_EQ(last.front(), '[');
    EXPECT_EQ(last.substr(last.find("] ") + 2), "careful\n");
    EXPECT_EQ(text.find('\33'), std::string::npos);
}

TEST_F(Reporting, MissingFormatAndLongTexts)
{
    log_vprintf(nullptr, nullptr);
    EXPECT_EQ(console.take(), "(String missing or too large)\n");

    const std::string long_text(5000, 'w');
    VX_status_printf("%s", long_text.c_str());
    EXPECT_EQ(std::strlen(status_text), 4095u);
}

TEST_F(Reporting, TransientStatusAsksForRedrawOnlyWhenItChanges)
{
    transient_status_printf("Saving %d", 1);
    EXPECT_STREQ(transient_text, "Saving 1");
    EXPECT_EQ(transient_deadline, time_get_time() + 3000);
    EXPECT_EQ(redraw_request, 1);
    redraw_request = 0;
    transient_status_printf("Saving %d", 1);
    EXPECT_EQ(redraw_request, 0);
    transient_status_printf("%s", "");
    EXPECT_EQ(redraw_request, 1);
    EXPECT_EQ(transient_deadline, 0u);
    EXPECT_EQ(console.take(), "");
}

TEST(ReportingText, StripAnsiEscapes)
{
    char a[] = "\33[01m\33[31mred\33[0m plain";
    EXPECT_STREQ(strip_ansi_escapes(a), "red plain");
    char b[] = "keep \33[01 no end";
    EXPECT_STREQ(strip_ansi_escapes(b), "keep \33[01 no end");
}

TEST(ReportingLogPath, DefaultsToTheStateFolderAndVarnexLogOverrides)
{
    const std::string saved = log_path();
    {
        ScopedEnv no_override("VARNEX_LOG", nullptr);
        ScopedEnv state("XDG_STATE_HOME", "/tmp/state");
        EXPECT_FALSE(log_path_from_environment());
        EXPECT_STREQ(log_path(), "/tmp/state/varnex/varnex_log.txt");
    }
    {
        ScopedEnv no_override("VARNEX_LOG", nullptr);
        ScopedEnv state("XDG_STATE_HOME", nullptr);
        ScopedEnv home("HOME", "/home/someone");
        EXPECT_FALSE(log_path_from_environment());
        EXPECT_STREQ(log_path(), "/home/someone/.local/state/varnex/varnex_log.txt");
    }
    {
        ScopedEnv override_path("VARNEX_LOG", "/var/tmp/mine.log");
        EXPECT_TRUE(log_path_from_environment());
        EXPECT_STREQ(log_path(), "/var/tmp/mine.log");
    }
    set_log_path(saved.c_str());
}

TEST(ReportingLogPath, TooLongPathIsRefused)
{
    const std::string saved = log_path();
    ASSERT_TRUE(set_log_path("/tmp/short.log"));
    const std::string longest = "/" + std::string(258, 'p');
    EXPECT_TRUE(set_log_path(longest.c_str()));
    EXPECT_EQ(log_path(), longest);
    EXPECT_FALSE(set_log_path((longest + "x").c_str()));
    EXPECT_EQ(log_path(), longest);
    set_log_path(saved.c_str());
}

TEST_F(Reporting, LogFileFoldersAreCreatedAtEveryLevel)
{
    ASSERT_FALSE(fs::exists(dir));
    log_printf("hello\n");
    EXPECT_NE(log().find("hello\n"), std::string::npos);
}

}  // namespace
