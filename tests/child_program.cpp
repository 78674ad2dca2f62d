#include "child_program.h"

#include "exec_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Where a child finds its end of the pipe.
constexpr int REPORT_FD = 3;
// The process that started the child.
constexpr const char* PARENT_VARIABLE = "VARNEX_TEST_PARENT";

std::map<std::string, int (*)(int)>& roles()
{
    static std::map<std::string, int (*)(int)> registered;
    return registered;
}

// Puts back the environment the test started the child with, which the program's own start may
// have changed (a test file's set-up sets its folders, its simulated units).
void take_starting_environment()
{
    std::ifstream file("/proc/self/environ", std::ios::binary);
    const std::string given{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    ::clearenv();
    for (size_t at = 0; at < given.size();) {
        const size_t end = std::min(given.find('\0', at), given.size());
        const std::string entry = given.substr(at, end - at);
        if (const size_t equals = entry.find('='); equals != std::string::npos)
            ::setenv(entry.substr(0, equals).c_str(), entry.c_str() + equals + 1, 1);
        at = end + 1;
    }
}

}  // namespace

CHILD_ROLE::CHILD_ROLE(const char* name, int (*run)(int)) { roles()[name] = run; }

void report_line(int report_fd, const std::string& line)
{
    const std::string text = line + "\n";
    for (size_t sent = 0; sent < text.size();) {
        const ssize_t n = ::write(report_fd, text.data() + sent, text.size() - sent);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        sent += static_cast<size_t>(n);
    }
}

int play_child_role()
{
    const char* name = std::getenv(CHILD_ROLE_VARIABLE);
    if (name == nullptr)
        return -1;
    const std::string role = name;
    take_starting_environment();
    // The child ends with the test program that started it, however that ends.
    const char* parent = std::getenv(PARENT_VARIABLE);
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || !parent || std::to_string(::getppid()) != parent)
        return 3;
    ::unsetenv(CHILD_ROLE_VARIABLE);   // what the child starts in turn runs as itself
    ::unsetenv(PARENT_VARIABLE);
    const auto found = roles().find(role);
    if (found == roles().end()) {
        std::fprintf(stderr, "This test program has no role '%s'\n", role.c_str());
        return 2;
    }
    return found->second(REPORT_FD);
}

CHILD_PROGRAM::CHILD_PROGRAM(const std::string& role) : role_(role), scratch_("varnex-child")
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "No pipe for the child playing '" << role << "': " << std::strerror(errno);
        return;
    }
    reports_ = fds[0];
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    const EXEC_BLOCK block({program}, {{CHILD_ROLE_VARIABLE, role},
                                       {PARENT_VARIABLE, std::to_string(::getpid())},
                                       {"TMPDIR", scratch_.path.string()}});

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], REPORT_FD);
    const int failed = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, block.argv(), block.envp());
    posix_spawn_file_actions_destroy(&actions);
    // The child holds the only write end: its end, however it comes, ends the reports.
    ::close(fds[1]);
    if (failed != 0) {
        pid = -1;
        ADD_FAILURE() << "The child playing '" << role << "' did not start: " << std::strerror(failed);
    }
}

CHILD_PROGRAM::~CHILD_PROGRAM()
{
    kill();
    if (reports_ >= 0)
        ::close(reports_);
}

void CHILD_PROGRAM::kill()
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid = -1;
}

std::string CHILD_PROGRAM::ending(std::chrono::steady_clock::time_point until)
{
    // Its reports end as its exit closes them, a moment before its end can be waited for.
    const int ended = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (ended >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd wanted{ended, POLLIN, 0};
        while (::poll(&wanted, 1, static_cast<int>(std::max<int64_t>(left.count(), 0))) < 0 && errno == EINTR) {
        }
        ::close(ended);
    }
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) != pid) {
        kill();
        return "it closed its reports and went on running";
    }
    pid = -1;
    if (WIFEXITED(status))
        return "it exited with code " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return std::string("it was ended by ") + strsignal(WTERMSIG(status));
    return "it ended";
}

std::string CHILD_PROGRAM::next_line(std::chrono::milliseconds bound)
{
    if (reports_ < 0 || pid <= 0) {
        ADD_FAILURE() << "The child playing '" << role_ << "' is not running";
        return {};
    }
    const auto until = std::chrono::steady_clock::now() + bound;
    for (;;) {
        if (const size_t end = pending_.find('\n'); end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd wanted{reports_, POLLIN, 0};
        const int ready = left.count() > 0 ? ::poll(&wanted, 1, static_cast<int>(left.count())) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            const std::string within = bound.count() % 1000 == 0 ? std::to_string(bound.count() / 1000) + " s"
                                                                  : std::to_string(bound.count()) + " ms";
            ADD_FAILURE() << "The child playing '" << role_ << "' reported nothing within " << within << ": it is killed";
            kill();
            return {};
        }
        char block[256];
        const ssize_t n = ::read(reports_, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ADD_FAILURE() << "The child playing '" << role_ << "' ended without reporting: " << ending(until);
            return {};
        }
        pending_.append(block, static_cast<size_t>(n));
    }
}
