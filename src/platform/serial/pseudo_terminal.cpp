#include "platform/serial/pseudo_terminal.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

PSEUDO_TERMINAL::PSEUDO_TERMINAL()
{
    const int fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    char name[128];
    termios tio{};
    if (grantpt(fd) != 0 || unlockpt(fd) != 0 || ptsname_r(fd, name, sizeof name) != 0 || tcgetattr(fd, &tio) != 0) {
        close(fd);
        return;
    }
    // The line passes bytes unchanged and echoes nothing back.
    cfmakeraw(&tio);
    tcsetattr(fd, TCSANOW, &tio);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    master = fd;
    path = name;
}

PSEUDO_TERMINAL::~PSEUDO_TERMINAL()
{
    if (master >= 0)
        close(master);
}

bool PSEUDO_TERMINAL::write(const void* bytes, size_t count)
{
    const auto* p = static_cast<const char*>(bytes);
    while (count > 0) {
        const ssize_t n = ::write(master, p, count);
        if (n > 0) {
            p += n;
            count -= static_cast<size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            pollfd waiting{master, POLLOUT, 0};
            if (poll(&waiting, 1, 1000) <= 0)
                return false;
        } else if (!(n < 0 && errno == EINTR)) {
            return false;
        }
    }
    return true;
}

std::string PSEUDO_TERMINAL::read(int wait_ms)
{
    std::string text;
    pollfd waiting{master, POLLIN, 0};
    if (poll(&waiting, 1, wait_ms) <= 0)
        return text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(master, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    return text;
}
