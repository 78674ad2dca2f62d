// One run of varnex64 under the test's environment, and waiting for a file to hold a text.
#pragma once

#include "file_text.h"
#include "tree_paths.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

// One run of varnex64 with its own environment.
class ProgramRun {
public:
    // in_child, when given, runs in the new process before it becomes the program.
    ProgramRun(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment,
               const std::function<void()>& in_child = {})
    {
        pid = ::fork();
        if (pid == 0) {
            for (const auto& [name, value] : environment)
                ::setenv(name.c_str(), value.c_str(), 1);
            if (in_child)
                in_child();
            std::vector<char*> argv{const_cast<char*>(VARNEX64_PATH)};
            for (const std::string& argument : arguments)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            ::execv(VARNEX64_PATH, argv.data());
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
    // The exit code after SIGTERM, or -1 when the program did not end within the time limit.
    int terminate()
    {
        ::kill(pid, SIGTERM);
        return wait_for_exit();
    }
    // The exit code once the program ends by itself, or -1 when it did not within the time limit.
    int wait_for_exit(std::chrono::seconds limit = std::chrono::seconds(10))
    {
        for (int64_t i = 0; i < limit.count() * 40; ++i) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                reaped = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return -1;
    }
    pid_t pid = -1;
    bool reaped = false;
};

// Polls the file until it contains the text; at most the limit (the machine may be busy).
inline bool wait_for_text(const std::filesystem::path& file, const std::string& text, std::chrono::seconds limit = std::chrono::seconds(20))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (read_all(file).find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}
