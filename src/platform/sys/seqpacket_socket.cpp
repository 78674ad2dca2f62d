#include "platform/sys/seqpacket_socket.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

class SOCKET_HANDLE {
public:
    explicit SOCKET_HANDLE(int descriptor) : fd(descriptor) {}
    ~SOCKET_HANDLE()
    {
        if (fd >= 0)
            ::close(fd);
    }
    SOCKET_HANDLE(const SOCKET_HANDLE&) = delete;
    SOCKET_HANDLE& operator=(const SOCKET_HANDLE&) = delete;
    const int fd;
};

}  // namespace

int seqpacket_call(const std::string& path, const void* request, size_t request_size, char* reply,
                   size_t reply_room, int timeout_ms, size_t* received)
{
    *received = 0;
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return ENAMETOOLONG;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    const SOCKET_HANDLE socket(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    if (socket.fd < 0)
        return errno;
    if (::connect(socket.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return errno;
    if (::send(socket.fd, request, request_size, MSG_NOSIGNAL) < 0)
        return errno;
    pollfd wait {socket.fd, POLLIN, 0};
    int ready = 0;
    do
        ready = ::poll(&wait, 1, timeout_ms);
    while (ready < 0 && errno == EINTR);
    if (ready < 0)
        return errno;
    if (ready == 0)
        return ETIMEDOUT;
    const ssize_t n = ::recv(socket.fd, reply, reply_room, 0);
    if (n < 0)
        return errno;
    *received = static_cast<size_t>(n);
    return 0;
}
