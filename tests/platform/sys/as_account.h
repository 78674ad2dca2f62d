// Running a call as another account, in a child process, as a program of that account would run
// it; the tests that do it run as root.
#pragma once

#include <functional>
#include <string>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// What the call returns in a child process of the account, with $XDG_RUNTIME_DIR as given (null:
// unset); a text in parentheses when the child could not take the account or failed.
inline std::string as_account(uid_t account, const std::string* runtime, const std::function<std::string()>& call)
{
    int said[2];
    if (pipe(said) != 0)
        return "(no pipe)";
    const pid_t child = fork();
    if (child == 0) {
        runtime ? setenv("XDG_RUNTIME_DIR", runtime->c_str(), 1) : unsetenv("XDG_RUNTIME_DIR");
        if (setresgid(account, account, account) != 0 || setresuid(account, account, account) != 0)
            _exit(2);
        const std::string text = call();
        (void)!write(said[1], text.data(), text.size());
        _exit(0);
    }
    close(said[1]);
    std::string text;
    char block[512];
    for (ssize_t n; (n = read(said[0], block, sizeof block)) > 0;)
        text.append(block, static_cast<size_t>(n));
    close(said[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : "(the child failed: " + std::to_string(status) + ")";
}
