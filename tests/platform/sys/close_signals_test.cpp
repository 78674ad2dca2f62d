// The close signals in a process of their own: a signal that was ignored before the handlers were
// installed (nohup's hang-up, SIGINT in a background job of a non-interactive shell) stays ignored
// and is never noted, while the other two become close requests, even where the process started
// with them blocked. SIGTERM, and any of them while
// the exit question is open, asks for the end without the question.
#include "platform/sys/close_signals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <string>

#include <unistd.h>

namespace {

struct Signal {
    const char* name;
    int number;
};

constexpr Signal SIGNALS[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};

void PrintTo(const Signal& s, std::ostream* out) { *out << s.name; }

class CloseSignals : public testing::TestWithParam<Signal> {};

// Exits with 0 when the ignored signal stayed ignored and the others were noted, else with a code
// that says what went wrong. All three start blocked, as a starter that forgot them leaves them.
[[noreturn]] void install_with_one_ignored(int ignored)
{
    std::signal(ignored, SIG_IGN);
    sigset_t all;
    sigemptyset(&all);
    for (const Signal& s : SIGNALS)
        sigaddset(&all, s.number);
    sigprocmask(SIG_BLOCK, &all, nullptr);
    if (!install_close_signal_handlers())
        std::_Exit(1);
    for (const Signal& s : SIGNALS) {
        std::raise(s.number);
        const bool noted = take_close_signal();
        if (s.number == ignored) {
            struct sigaction now = {};
            if (noted)
                std::_Exit(2);   // the ignored signal became a close request
            if (sigaction(s.number, nullptr, &now) != 0 || now.sa_handler != SIG_IGN)
                std::_Exit(3);   // no longer ignored
        } else if (!noted) {
            std::_Exit(4);   // a signal not ignored was not noted
        }
    }
    std::_Exit(0);
}

TEST_P(CloseSignals, ASignalIgnoredBeforeTheInstallStaysIgnoredAndTheOthersAreNoted)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(install_with_one_ignored(GetParam().number), testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Ignored, CloseSignals, testing::ValuesIn(SIGNALS),
                         [](const testing::TestParamInfo<Signal>& info) { return std::string(info.param.name); });

// Exits with 0 when each signal asked for the end without a question exactly when it should, once.
[[noreturn]] void note_unasked_ends()
{
    if (!install_close_signal_handlers())
        std::_Exit(1);
    const struct {
        int number;
        bool question_open;
        bool unasked;
    } cases[] = {
        {SIGTERM, false, true}, {SIGINT, false, false}, {SIGHUP, false, false},
        {SIGTERM, true, true},  {SIGINT, true, true},   {SIGHUP, true, true},
    };
    for (const auto& c : cases) {
        set_close_question_open(c.question_open);
        std::raise(c.number);
        set_close_question_open(false);
        if (!take_close_signal())
            std::_Exit(2);   // not a close request
        if (take_unasked_end() != c.unasked)
            std::_Exit(3);   // asked for the wrong end
        if (take_unasked_end())
            std::_Exit(4);   // taken more than once
    }
    std::_Exit(0);
}

TEST(UnaskedEnd, IsAskedForBySigtermAndByAnyCloseSignalWhileTheExitQuestionIsOpen)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(note_unasked_ends(), testing::ExitedWithCode(0), "");
}

}  // namespace
