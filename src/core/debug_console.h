// UCON, the debug console: when the environment asks for it (DEBUG_UCON set and not starting
// with '0'), standard output is redirected into a pipe and the "UCON output thread" forwards what
// the program prints to a UDP listener, in datagrams of at most 511 bytes. While the console is
// active nothing printed shows locally.
#pragma once

#include "core/udp_transceiver.h"

#include <atomic>
#include <memory>
#include <thread>

class STDOUT_PIPE;

class UCON : public SRC {
public:
    static constexpr size_t CHUNK_SIZE = 511;
    static constexpr uint16_t DEFAULT_PORT = 45100;

    // With a program name the console prints a banner once it runs.
    UCON(const char* program_name, const char* host, uint16_t port);
    // Puts standard output back, then stops the thread once it forwarded what was printed before.
    ~UCON() override;

    // While the console forwards standard output, its own messages and its transceiver's go to
    // the standard output it replaced.
    bool emit(SRC* origin, int level, const char* text) override;

    virtual bool is_running() const { return running.load(); }
    // Associates the remote and starts forwarding; false when the remote is unusable, standard
    // output cannot be redirected, or another console of the process (a plug-in's or the
    // program's) forwards it already (standard output then stays where it was).
    virtual bool start(const char* host, uint16_t port);

private:
    void forward();

    char transfer[CHUNK_SIZE + 1] = {};
    std::unique_ptr<STDOUT_PIPE> output;
    std::thread output_thread;
    UDPXCVR transceiver{0};
    std::atomic<bool> running{false};
};

// The program's console: remote host from VARNEX_DEBUG ("localhost" when unset, "host:port"
// allowed), port from VARNEX_DEBUGPORT (45100 when unset or not a port number).
std::unique_ptr<UCON> open_debug_console(const char* program_name);
