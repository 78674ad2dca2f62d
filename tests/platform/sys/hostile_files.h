// Files that a reader of a named path must stand up to: a regular file whose reads fail, a huge
// file of one line, and a count of the bytes the test program reads meanwhile, which shows a
// reader that reads on past where it should have stopped.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

// A link to the memory of the process that opens it: a regular file that opens, whose size is 0
// and whose first read fails (EIO: nothing is mapped at address 0).
inline std::string unreadable_file(const std::filesystem::path& folder, const std::string& name)
{
    const std::string path = (folder / name).string();
    if (symlink("/proc/self/mem", path.c_str()) != 0) {
        std::perror(path.c_str());
        std::abort();
    }
    return path;
}

// A file of size bytes with no line feed: the text, then zero bytes that take no room on disk.
inline std::string one_line_file(const std::filesystem::path& folder, const std::string& name, const std::string& text,
                                 off_t size)
{
    const std::string path = (folder / name).string();
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) || ftruncate(fd, size) != 0) {
        std::perror(path.c_str());
        std::abort();
    }
    close(fd);
    return path;
}

// The bytes the test program reads from files (and pipes) while the call runs.
inline long long bytes_read_by(const std::function<void()>& call)
{
    const auto read_so_far = [] {
        std::ifstream io("/proc/self/io");
        std::string key;
        long long value = 0;
        while (io >> key >> value) {
            if (key == "rchar:")
                return value;
        }
        std::fprintf(stderr, "/proc/self/io gives no rchar\n");
        std::abort();
    };
    const long long before = read_so_far();
    call();
    return read_so_far() - before;
}
