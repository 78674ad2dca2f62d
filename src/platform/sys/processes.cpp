#include "platform/sys/processes.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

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

}  // namespace

int spawn_process(const std::vector<std::string>& argv, bool wait, int* exit_status)
{
    pid_t pid = 0;
    if (const int error = start(argv, pid))
        return error;
    if (wait)
        return wait_for(pid, exit_status);
    std::thread([pid] { wait_for(pid, nullptr); }).detach();
    return 0;
}

int open_document(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return EINVAL;
    return spawn_process({"xdg-open", path}, false, nullptr);
}
