// What a program started from a test is given, its arguments and environment, made in full
// before the fork: a forked child of a process with other threads may not allocate, since
// another thread may hold the allocator's lock at the fork, and then it stays held in the child.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

class EXEC_BLOCK {
public:
    // This process's environment with `environment` set over it.
    EXEC_BLOCK(std::vector<std::string> arguments, const std::map<std::string, std::string>& environment)
        : arguments_(std::move(arguments))
    {
        for (const auto& [name, value] : environment)
            variables_.push_back(name + "=" + value);
        for (char** v = environ; *v; ++v) {
            const char* equals = std::strchr(*v, '=');
            const std::string name(*v, equals ? static_cast<size_t>(equals - *v) : std::strlen(*v));
            if (!environment.contains(name))
                variables_.emplace_back(*v);
        }
        for (std::string& a : arguments_)
            argv_.push_back(a.data());
        argv_.push_back(nullptr);
        for (std::string& v : variables_)
            envp_.push_back(v.data());
        envp_.push_back(nullptr);
    }
    EXEC_BLOCK(const EXEC_BLOCK&) = delete;
    EXEC_BLOCK& operator=(const EXEC_BLOCK&) = delete;

    char* const* argv() const { return argv_.data(); }
    char* const* envp() const { return envp_.data(); }

private:
    std::vector<std::string> arguments_, variables_;
    std::vector<char*> argv_, envp_;
};
