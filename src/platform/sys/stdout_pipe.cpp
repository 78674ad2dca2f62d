#include "platform/sys/stdout_pipe.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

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
    struct stat pipe_file {};
    const int saved = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    FILE* original = saved >= 0 ? fdopen(saved, "w") : nullptr;
    if (!original || fstat(output[0], &pipe_file) != 0 || dup2(output[1], STDOUT_FILENO) < 0) {
        for (const int fd : {output[0], output[1], waker[0], waker[1]})
            close(fd);
        if (original)
            std::fclose(original);
        else if (saved >= 0)
            close(saved);
        return nullptr;
    }
    close(output[1]);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    return std::unique_ptr<STDOUT_PIPE>(new STDOUT_PIPE(original, pipe_file, output[0], waker[0], waker[1]));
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
        if (fstat(fd, &other) == 0 && same_file(other, out) && mode >= 0 && (mode & O_ACCMODE) == O_RDONLY) {
            found = true;
            break;
        }
    }
    closedir(folder);
    return found;
}

STDOUT_PIPE::~STDOUT_PIPE()
{
    stop();
    for (const int fd : {read_end, wake_read, wake_write})
        close(fd);
    std::fclose(original_stdout);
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
        const bool stopping = watched[1].revents & POLLIN;
        if (watched[0].revents & POLLIN)
            return stopping ? read_after_stop(buffer, size) : ::read(read_end, buffer, size);
        if (stopping)
            return 0;
        if ((watched[0].revents | watched[1].revents) & (POLLERR | POLLHUP | POLLNVAL))
            return -1;
    }
}

long STDOUT_PIPE::read_after_stop(char* buffer, size_t size)
{
    const long budget = stop_budget.load();
    if (budget <= 0)
        return 0;
    const long n = ::read(read_end, buffer, std::min(size, static_cast<size_t>(budget)));
    if (n > 0)
        stop_budget -= n;
    return n;
}

void STDOUT_PIPE::stop()
{
    if (stopped.exchange(true))
        return;
    std::fflush(stdout);
    // Standard output that something else took over in the meantime stays where it was put.
    struct stat out {};
    if (fstat(STDOUT_FILENO, &out) == 0 && same_file(out, pipe_file))
        dup2(fileno(original_stdout), STDOUT_FILENO);
    int held = 0;
    if (ioctl(read_end, FIONREAD, &held) != 0)
        held = 0;
    stop_budget = static_cast<long>(held) + std::max(fcntl(read_end, F_GETPIPE_SZ), 0);
    const char byte = 1;
    while (write(wake_write, &byte, 1) < 0 && errno == EINTR) {
    }
}
