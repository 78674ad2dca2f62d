#include "platform/sys/stdout_pipe.h"

#include <cerrno>
#include <cstdio>

#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

std::unique_ptr<STDOUT_PIPE> STDOUT_PIPE::redirect()
{
    std::fflush(stdout);
    int output[2];
    int waker[2];
    if (pipe2(output, O_CLOEXEC) != 0)
        return nullptr;
    if (pipe2(waker, O_CLOEXEC) != 0) {
        close(output[0]);
        close(output[1]);
        return nullptr;
    }
    const int saved = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (saved < 0 || dup2(output[1], STDOUT_FILENO) < 0) {
        for (const int fd : {output[0], output[1], waker[0], waker[1], saved})
            if (fd >= 0)
                close(fd);
        return nullptr;
    }
    close(output[1]);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    return std::unique_ptr<STDOUT_PIPE>(new STDOUT_PIPE(saved, output[0], waker[0], waker[1]));
}

bool STDOUT_PIPE::read_in_process()
{
    struct stat out {};
    if (fstat(STDOUT_FILENO, &out) != 0 || !S_ISFIFO(out.st_mode))
        return false;
    DIR* folder = opendir("/proc/self/fd");
    if (!folder)
        return false;
    bool found = false;
    while (const dirent* entry = readdir(folder)) {
        const int fd = std::atoi(entry->d_name);
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9' || fd == STDOUT_FILENO || fd == dirfd(folder))
            continue;
        struct stat other {};
        const int mode = fcntl(fd, F_GETFL);
        if (fstat(fd, &other) == 0 && other.st_dev == out.st_dev && other.st_ino == out.st_ino && mode >= 0 &&
            (mode & O_ACCMODE) == O_RDONLY) {
            found = true;
            break;
        }
    }
    closedir(folder);
    return found;
}

STDOUT_PIPE::~STDOUT_PIPE()
{
    std::fflush(stdout);
    dup2(saved_stdout, STDOUT_FILENO);
    for (const int fd : {saved_stdout, read_end, wake_read, wake_write})
        close(fd);
}

long STDOUT_PIPE::read(char* buffer, size_t size)
{
    pollfd watched[2] = {{read_end, POLLIN, 0}, {wake_read, POLLIN, 0}};
    for (;;) {
        if (poll(watched, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (watched[0].revents & POLLIN)
            return ::read(read_end, buffer, size);
        if (watched[0].revents & (POLLERR | POLLHUP | POLLNVAL))
            return -1;
        if (watched[1].revents)
            return 0;
    }
}

void STDOUT_PIPE::wake()
{
    const char byte = 1;
    while (write(wake_write, &byte, 1) < 0 && errno == EINTR) {
    }
}
