// A second program beside the test: a fresh copy of the test program, started anew from its file,
// that plays a role the test program registers in place of running its tests. It has its own
// threads, locks and simulator, as another copy of the real program has; a fork of the test's
// process would not, since a lock that another thread held at the fork stays held in the child
// for good. It plays its role in the test's environment, its runtime folder included, whatever the
// program's own start sets; its temporary files go to a folder that ends with the child, since a
// killed child leaves what it made behind. It ends with the test program that started it, however
// that ends, when started from the test's own thread.
//
// The child reports lines through a pipe. Waiting for a line ends when the line comes, when the
// child ends without it, or at a bound far above what a busy machine takes to start a program;
// a child that reports nothing fails the test, saying so, and is killed.
#pragma once

#include "core/temp_folder.h"

#include <chrono>
#include <string>

#include <sys/types.h>

// The variable that names the role a copy of the test program is started to play.
inline constexpr const char* CHILD_ROLE_VARIABLE = "VARNEX_TEST_ROLE";

// Registers a role under its name; `run` gets the descriptor to report on, and its result is
// the child's exit code. Declared as a static object of a test file.
struct CHILD_ROLE {
    CHILD_ROLE(const char* name, int (*run)(int report_fd));
};

// Writes a line to the test that started the child.
void report_line(int report_fd, const std::string& line);

// Plays the role the environment names, when it names one: the exit code, or -1 when the program
// is not a child.
int play_child_role();

class CHILD_PROGRAM {
public:
    static constexpr std::chrono::minutes REPORT_BOUND{5};

    // Starts a copy of the test program playing the role.
    explicit CHILD_PROGRAM(const std::string& role);
    ~CHILD_PROGRAM();
    CHILD_PROGRAM(const CHILD_PROGRAM&) = delete;
    CHILD_PROGRAM& operator=(const CHILD_PROGRAM&) = delete;

    // The next line the child reports, without its line break; empty, with the test failed
    // saying why, when the child ends first or reports nothing within the bound.
    std::string next_line(std::chrono::milliseconds bound = REPORT_BOUND);
    // Kills the child and waits for its end.
    void kill();

    pid_t pid = -1;

private:
    // The child's end once its reports ended, told as its status reads; waited for until then.
    std::string ending(std::chrono::steady_clock::time_point until);

    std::string role_;
    TempFolder scratch_;   // the child's TMPDIR
    int reports_ = -1;
    std::string pending_;
};
