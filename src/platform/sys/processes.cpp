#include "platform/sys/processes.h"

#include "platform/sys/system_error.h"

#include <cerrno>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace {

int start(const std::vector<std::string>& argv, pid_t& pid)
{
    if (argv.empty() || argv[0].empty())
        return EINVAL;
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    if (const int error = posix_spawn_file_actions_init(&actions))
        return error;
    int error = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (error == 0)
        error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

int wait_for(pid_t pid, int* exit_status)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return errno;
    }
    if (exit_status != nullptr)
        *exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return 0;
}

// Collects the program on a thread of its own when it ends, and hands its exit status on.
void collect_in_background(pid_t pid, std::function<void(int exit_status)> ended)
{
    std::thread([pid, ended = std::move(ended)] {
        int status = 0;
        if (wait_for(pid, &status) == 0 && ended)
            ended(status);
    }).detach();
}

}  // namespace

int spawn_process(const std::vector<std::string>& argv, bool wait, int* exit_status)
{
    pid_t pid = 0;
    if (const int error = start(argv, pid))
        return error;
    if (wait)
        return wait_for(pid, exit_status);
    collect_in_background(pid, {});
    return 0;
}

STARTED_PROGRAM::~STARTED_PROGRAM()
{
    if (ended_ >= 0)
        ::close(ended_);
    if (pid_ != 0)
        collect_in_background(pid_, {});
}

int STARTED_PROGRAM::start(const std::vector<std::string>& argv, int* watch_error)
{
    pid_t pid = 0;
    if (const int error = ::start(argv, pid))
        return error;
    pid_ = pid;
    // Through syscall(): this C library's header declares pidfd_open without C linkage.
    ended_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    *watch_error = ended_ < 0 ? errno : 0;
    return 0;
}

int STARTED_PROGRAM::wait(int* exit_status)
{
    const pid_t pid = std::exchange(pid_, 0);
    return wait_for(pid, exit_status);
}

int open_document(const char* path, std::function<void(int exit_status)> ended)
{
    if (path == nullptr || path[0] == '\0')
        return EINVAL;
    pid_t pid = 0;
    if (const int error = start({DOCUMENT_OPENER, path}, pid))
        return error;
    collect_in_background(pid, std::move(ended));
    return 0;
}

std::string open_failure_reason(int error)
{
    if (error == ENOENT)
        return std::string("the desktop's opener ") + DOCUMENT_OPENER + " is not installed";
    char text[256];
    return format_system_error(text, sizeof text, error);
}

std::string opener_exit_reason(int exit_status)
{
    const std::string opener = std::string("the desktop's opener ") + DOCUMENT_OPENER;
    if (exit_status > 128)
        return opener + " was ended by signal " + std::to_string(exit_status - 128);
    return opener + " failed (exit status " + std::to_string(exit_status) + ")";
}
