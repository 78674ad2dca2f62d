// Every test program starts the same way whoever starts it; one started by a test to play a role
// (child_program.h) plays it in place of running the tests.
//
// A runtime folder of its own, so the system-wide locks and claims of one test (device claims,
// instance locks) never meet those of another test that ctest runs at the same time. Processes the
// program forks, and the copies it starts to play a role, share it, as processes of one user share
// the real one.
//
// The close signals heard, neither ignored nor blocked. A background job of a non-interactive
// shell starts with SIGINT ignored, nohup starts its command with SIGHUP ignored, and whatever is
// ignored or blocked at a start stays so in every process started from there, as the program
// itself keeps an ignored one. The tests that close the program by a signal play a program
// started from a terminal, as ctest starts each test; a test of a signal ignored at the start
// ignores it itself.
#include "child_program.h"
#include "core/temp_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <optional>

namespace {

std::optional<TempFolder> runtime_folder;
const bool runtime_folder_set = [] {
    if (std::getenv(CHILD_ROLE_VARIABLE) != nullptr)
        return true;
    runtime_folder.emplace("varnex-test-run");
    return setenv("XDG_RUNTIME_DIR", runtime_folder->path.c_str(), 1) == 0;
}();

const bool close_signals_heard = [] {
    sigset_t close_signals;
    sigemptyset(&close_signals);
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        std::signal(number, SIG_DFL);
        sigaddset(&close_signals, number);
    }
    return sigprocmask(SIG_UNBLOCK, &close_signals, nullptr) == 0;
}();

}  // namespace

int main(int argc, char** argv)
{
    if (const int code = play_child_role(); code >= 0)
        return code;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
