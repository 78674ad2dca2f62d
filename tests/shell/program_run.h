// One run of varnex64 under the test's environment, and waiting for a file to hold a text. The
// waits last while the program's log grows: a program that goes on starting, running or ending
// writes its steps there, however slowly a busy machine runs it; one whose log has stood still for
// a minute counts as hung, and so does one that has not got there within PROGRAM_STEP_LIMIT, however
// it writes.
#pragma once

#include "exec_block.h"
#include "file_text.h"
#include "progress_wait.h"
#include "tree_paths.h"

#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

// One run of varnex64 with its own environment.
class ProgramRun {
public:
    // in_child, when given, runs in the new process before it becomes the program, and only
    // calls what a forked child of a process with threads may.
    ProgramRun(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment,
               const std::function<void()>& in_child = {})
    {
        if (const auto named = environment.find("VARNEX_LOG"); named != environment.end())
            log = named->second;
        std::vector<std::string> argv{VARNEX64_PATH};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const EXEC_BLOCK block(std::move(argv), environment);
        pid = ::fork();
        if (pid == 0) {
            if (in_child)
                in_child();
            ::execve(VARNEX64_PATH, block.argv(), block.envp());
            ::_exit(127);
        }
    }
    ~ProgramRun()
    {
        if (pid > 0 && !reaped) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    // The exit code after SIGTERM, or -1 when the program did not end while its log grew.
    int terminate()
    {
        ::kill(pid, SIGTERM);
        return wait_for_exit();
    }
    // The exit code once the program ends by itself, or -1 when it did not while its log grew.
    int wait_for_exit()
    {
        int status = 0;
        const bool ended = wait_for_program_step([&] { return reaped = ::waitpid(pid, &status, WNOHANG) == pid; },
                                                    [&] { return file_size_now(log); });
        if (!ended)
            return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    }
    pid_t pid = -1;
    bool reaped = false;
    std::filesystem::path log;   // the program's VARNEX_LOG, when the test names one
};

// Polls the file (the program's log) until it contains the text, for as long as it grows.
inline bool wait_for_text(const std::filesystem::path& file, const std::string& text)
{
    return wait_for_program_step([&] { return read_all(file).find(text) != std::string::npos; },
                                    [&] { return file_size_now(file); });
}
