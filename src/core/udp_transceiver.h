// UDPXCVR: a UDP endpoint bound to a local port and associated with one remote host and port,
// sending and receiving datagrams with bounded retries. Its messages go out through its SRC part:
// level 3 details, level 5 notices and level 7 errors. Every operation that needs the socket opens
// it first when it is not open. One thread at a time.
#pragma once

#include "core/message_source.h"
#include "platform/sys/udp_socket.h"

class UDPXCVR : public SRC {
public:
    static constexpr int TEXT_SIZE = 1024;
    static constexpr int SEND_TEXT_SIZE = 4096;

    explicit UDPXCVR(uint16_t local_port);
    ~UDPXCVR() override;

    virtual void close();
    // Creates and binds the socket; false when it is open already or cannot be made.
    virtual bool open();
    // The system's text of the code (0: the last error), "Hosed" when it has none; the code
    // becomes last_error.
    virtual char* error_text(char* buffer, size_t size, int code);
    virtual int user_int() const { return caller_int; }
    virtual int set_user_int(int value);
    virtual void* user_ptr() const { return caller_ptr; }
    virtual void* set_user_ptr(void* value);
    virtual bool set_blocking(bool on);
    virtual bool set_receive_timeout(int milliseconds);
    virtual bool is_open() const { return open_flag; }
    virtual int last_error() const { return last_error_code; }
    virtual int socket();
    // Called between send retries; does nothing here.
    virtual void retry_hook() {}
    // "host" or "host:port"; the port after the last ':' replaces the default port.
    virtual bool set_remote(const char* text, uint16_t default_port);
    // Sends everything, retrying a full send buffer up to retries times pause_ms apart. to null
    // sends to the associated remote. True when every byte was sent.
    virtual bool send(const void* data, size_t length, const IPV4_ENDPOINT* to, size_t* sent, int retries,
                      int pause_ms, bool close_on_failure);
    virtual bool sendto_printf(const IPV4_ENDPOINT& to, const char* fmt, ...) VARNEX_PRINTF(3, 4);
    virtual bool send_printf(const char* fmt, ...) VARNEX_PRINTF(2, 3);
    // One datagram: bytes received, or -1; 0 for a size of 0.
    virtual long receive(void* buffer, size_t size, IPV4_ENDPOINT* from);

    // The local port the socket is bound to (the one the system chose for port 0).
    uint16_t bound_port();
    const char* remote_text() const { return remote_address_text; }
    const char* host_name() const { return local_host; }

private:
    bool ensure_open();
    // Connects the socket to the remote; false (reported) when that fails.
    bool associate();
    bool vsend_text(const IPV4_ENDPOINT* to, const char* fmt, va_list args);

    int socket_fd = -1;
    bool open_flag = false;
    bool blocking = true;
    uint16_t local_port;
    IPV4_ENDPOINT remote;
    bool associated = false;   // the socket was connected to the remote
    char local_host[TEXT_SIZE] = {};
    char remote_address_text[TEXT_SIZE] = {};
    int last_error_code = 0;
    int caller_int = 0;
    void* caller_ptr = nullptr;
};
