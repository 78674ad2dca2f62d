#include "core/udp_transceiver.h"

#include "platform/sys/system_error.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

UDPXCVR::UDPXCVR(uint16_t local_port) : local_port(local_port) {}

UDPXCVR::~UDPXCVR()
{
    if (socket_fd >= 0)
        close();
}

void UDPXCVR::close()
{
    open_flag = false;
    udp_close(socket_fd);
    socket_fd = -1;
    printf(LEVEL_DETAIL, "Shutting down UDPXCVR");
}

bool UDPXCVR::open()
{
    if (open_flag || socket_fd >= 0)
        return false;
    if (!local_host_name(local_host, sizeof local_host)) {
        printf(LEVEL_ERROR, "Local hostname unobtainable");
        return false;
    }
    // The host's own address only names it in the notice; a host name that does not resolve
    // leaves the endpoint usable.
    uint32_t address = 0;
    int resolve_error = 0;
    char dotted[64] = "0.0.0.0";
    if (ipv4_resolve(local_host, address, resolve_error))
        ipv4_text(address, dotted, sizeof dotted);
    else
        printf(LEVEL_DETAIL, "Couldn't resolve local host name %s", local_host);
    printf(LEVEL_NOTICE, "Initializing host %s, address %s", local_host, dotted);

    char reason[256];
    socket_fd = udp_open();
    if (socket_fd < 0) {
        printf(LEVEL_ERROR, "Error: invalid socket (%s)", error_text(reason, sizeof reason, 0));
        return false;
    }
    if (!udp_bind(socket_fd, local_port)) {
        printf(LEVEL_ERROR, "bind() failed: %s", error_text(reason, sizeof reason, 0));
        udp_close(socket_fd);
        socket_fd = -1;
        return false;
    }
    open_flag = true;
    set_blocking(true);
    return true;
}

bool UDPXCVR::ensure_open()
{
    if (open_flag)
        return true;
    if (socket_fd >= 0) {
        // Closed after an error: start again with a fresh socket.
        udp_close(socket_fd);
        socket_fd = -1;
    }
    // The fresh socket keeps the remote the closed one was associated with.
    return open() && (!associated || associate());
}

bool UDPXCVR::associate()
{
    associated = udp_connect(socket_fd, remote);
    if (!associated) {
        char reason[256];
        printf(LEVEL_ERROR, "UDP address association failed: %s", error_text(reason, sizeof reason, 0));
    }
    return associated;
}

char* UDPXCVR::error_text(char* buffer, size_t size, int code)
{
    if (code == 0)
        code = last_socket_error();
    last_error_code = code;
    format_system_error(buffer, size, code);
    return buffer;
}

int UDPXCVR::set_user_int(int value) { return std::exchange(caller_int, value); }

void* UDPXCVR::set_user_ptr(void* value) { return std::exchange(caller_ptr, value); }

bool UDPXCVR::set_blocking(bool on)
{
    if (!ensure_open())
        return false;
    blocking = on;
    return udp_set_non_blocking(socket_fd, !on);
}

bool UDPXCVR::set_receive_timeout(int milliseconds)
{
    return ensure_open() && udp_set_receive_timeout(socket_fd, milliseconds);
}

int UDPXCVR::socket() { return ensure_open() ? socket_fd : -1; }

uint16_t UDPXCVR::bound_port() { return ensure_open() ? udp_bound_port(socket_fd) : 0; }

bool UDPXCVR::set_remote(const char* text, uint16_t default_port)
{
    if (!ensure_open())
        return false;
    char host[TEXT_SIZE];
    cut_printf(host, sizeof host, "%s", text ? text : "");
    uint16_t port = default_port;
    if (char* last = std::strrchr(host, ':')) {
        port = static_cast<uint16_t>(std::atoi(last + 1));
        *std::strchr(host, ':') = 0;
    }
    uint32_t address = 0;
    int code = 0;
    if (!ipv4_resolve(host, address, code)) {
        printf(LEVEL_ERROR, "Host '%s' not found (code %d)", host, code);
        return false;
    }
    remote = {address, port};
    printf(LEVEL_NOTICE, "UDP remote address: %s:%d", host, port);
    if (port != 0)
        cut_printf(remote_address_text, sizeof remote_address_text, "%s:%d", host, port);
    else
        cut_printf(remote_address_text, sizeof remote_address_text, "%s", host);
    return associate();
}

bool UDPXCVR::send(const void* data, size_t length, const IPV4_ENDPOINT* to, size_t* sent, int retries,
                   int pause_ms, bool close_on_failure)
{
    size_t done = 0;
    if (sent)
        *sent = 0;
    if (!data || length == 0 || !ensure_open())
        return false;
    const auto* bytes = static_cast<const char*>(data);
    int tries = 0;
    for (;;) {
        const long n = udp_send(socket_fd, bytes + done, length - done, to);
        if (n < 0) {
            const int error = last_socket_error();
            if (!socket_error_would_block(error)) {
                open_flag = false;
                char reason[256];
                printf(LEVEL_ERROR, "sendto() failed: %s", error_text(reason, sizeof reason, error));
                return false;
            }
        } else {
            done += static_cast<size_t>(n);
            if (sent)
                *sent = done;
            if (done >= length) {
                if (tries > 0)
                    printf(2, "sendto() returned WSAEWOULDBLOCK (succeeded after %d of %d retries)", tries, retries);
                return done == length;
            }
        }
        if (++tries > retries)
            break;
        retry_hook();
        std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
    }
    if (close_on_failure)
        open_flag = false;
    printf(LEVEL_ERROR, "sendto() failed with WSAEWOULDBLOCK, %d retries exhausted", retries);
    return done == length;
}

bool UDPXCVR::vsend_text(const IPV4_ENDPOINT* to, const char* fmt, va_list args)
{
    char text[SEND_TEXT_SIZE];
    if (fmt)
        std::vsnprintf(text, sizeof text, fmt, args);
    else
        cut_printf(text, sizeof text, "%s", MISSING_TEXT);
    return send(text, std::strlen(text), to, nullptr, 300, 10, true);
}

bool UDPXCVR::sendto_printf(const IPV4_ENDPOINT& to, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    const bool ok = vsend_text(&to, fmt, args);
    va_end(args);
    return ok;
}

bool UDPXCVR::send_printf(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    const bool ok = vsend_text(nullptr, fmt, args);
    va_end(args);
    return ok;
}

long UDPXCVR::receive(void* buffer, size_t size, IPV4_ENDPOINT* from)
{
    if (size == 0)
        return 0;
    if (!ensure_open())
        return -1;
    return udp_receive(socket_fd, buffer, size, from);
}
