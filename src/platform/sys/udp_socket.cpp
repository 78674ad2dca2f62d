#include "platform/sys/udp_socket.h"

#include <cerrno>
#include <cstdio>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

sockaddr_in socket_address(const IPV4_ENDPOINT& endpoint)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(endpoint.address);
    a.sin_port = htons(endpoint.port);
    return a;
}

}  // namespace

int udp_open() { return socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0); }

bool udp_bind(int socket, uint16_t local_port)
{
    const sockaddr_in local = socket_address({INADDR_ANY, local_port});
    return bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
}

void udp_close(int socket)
{
    if (socket >= 0)
        close(socket);
}

uint16_t udp_bound_port(int socket)
{
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return 0;
    return ntohs(local.sin_port);
}

bool udp_set_non_blocking(int socket, bool on)
{
    const int flags = fcntl(socket, F_GETFL);
    if (flags < 0)
        return false;
    return fcntl(socket, F_SETFL, on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK)) == 0;
}

bool udp_set_receive_timeout(int socket, int milliseconds)
{
    timeval t{milliseconds / 1000, (milliseconds % 1000) * 1000};
    return setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t) == 0;
}

bool udp_connect(int socket, const IPV4_ENDPOINT& remote)
{
    const sockaddr_in a = socket_address(remote);
    return connect(socket, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
}

long udp_send(int socket, const void* data, size_t length, const IPV4_ENDPOINT* to)
{
    if (to) {
        const sockaddr_in a = socket_address(*to);
        return sendto(socket, data, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    }
    // An associated socket fails the next send with the refusal of an earlier datagram (nobody
    // listened for it), sending nothing: that datagram is lost, this one goes again.
    const long sent = send(socket, data, length, MSG_NOSIGNAL);
    if (sent >= 0 || errno != ECONNREFUSED)
        return sent;
    return send(socket, data, length, MSG_NOSIGNAL);
}

long udp_receive(int socket, void* buffer, size_t size, IPV4_ENDPOINT* from)
{
    sockaddr_in sender{};
    socklen_t length = sizeof sender;
    const long n = recvfrom(socket, buffer, size, 0, reinterpret_cast<sockaddr*>(&sender), &length);
    if (n >= 0 && from)
        *from = {ntohl(sender.sin_addr.s_addr), ntohs(sender.sin_port)};
    return n;
}

bool ipv4_resolve(const char* host, uint32_t& address, int& error)
{
    in_addr dotted{};
    if (inet_pton(AF_INET, host, &dotted) == 1) {
        address = ntohl(dotted.s_addr);
        return true;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    error = getaddrinfo(host, nullptr, &hints, &found);
    if (error != 0 || !found)
        return false;
    address = ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(found);
    return true;
}

void ipv4_text(uint32_t address, char* text, size_t size)
{
    in_addr a{htonl(address)};
    char dotted[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, dotted, sizeof dotted);
    std::snprintf(text, size, "%s", dotted);
}

bool local_host_name(char* name, size_t size)
{
    if (size == 0 || gethostname(name, size) != 0)
        return false;
    name[size - 1] = 0;
    return true;
}

int last_socket_error() { return errno; }

bool socket_error_would_block(int error) { return error == EAGAIN || error == EWOULDBLOCK; }
