// IPv4 datagram sockets over the POSIX socket calls. Failing calls leave the system's error code
// for last_socket_error.
#pragma once

#include <cstddef>
#include <cstdint>

struct IPV4_ENDPOINT {
    uint32_t address = 0;   // host byte order
    uint16_t port = 0;
};

// An IPv4 datagram socket; -1 on failure.
int udp_open();
// Binds the socket to any local address and the port (0: any the system chooses).
bool udp_bind(int socket, uint16_t local_port);
void udp_close(int socket);
// The port the socket is bound to, 0 when unknown.
uint16_t udp_bound_port(int socket);
bool udp_set_non_blocking(int socket, bool on);
bool udp_set_receive_timeout(int socket, int milliseconds);
// Associates the socket with one remote endpoint.
bool udp_connect(int socket, const IPV4_ENDPOINT& remote);
// Bytes accepted, or -1; to null sends to the associated endpoint, and a datagram nobody listened
// for there earlier does not fail this one.
long udp_send(int socket, const void* data, size_t length, const IPV4_ENDPOINT* to);
// Bytes received, or -1; the sender goes to from when given.
long udp_receive(int socket, void* buffer, size_t size, IPV4_ENDPOINT* from);

// The address of a dotted text or else of a host name (its first IPv4 address); on failure the
// resolver's code goes to error.
bool ipv4_resolve(const char* host, uint32_t& address, int& error);
// Dotted text of an address, at most size - 1 characters.
void ipv4_text(uint32_t address, char* text, size_t size);
bool local_host_name(char* name, size_t size);

int last_socket_error();
bool socket_error_would_block(int error);
