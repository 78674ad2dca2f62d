// The internal reference module's UART as one instrument link reaches it: through a serial port of
// the computer (the module's USB-to-UART bridge) or through the instrument's own USB link (the
// pass-through of the status packets and bulk commands 145 and 146). On it sit the reads and
// writes, the rate, flushing, reading a line and the identification of the module. The caller
// holds the module's intref_lock around every use.
#pragma once

#include "calvaro/intref/intref_passthrough.h"
#include "core/comport.h"

#include <cstdint>
#include <string>

class QRUSB2_IO_CONTEXT;

// The link's clock: milliseconds and sleeps. Tests replace it.
struct INTREF_CLOCK {
    uint32_t (*now_ms)();
    void (*sleep_ms)(int ms);
};
extern INTREF_CLOCK intref_clock;

struct INTREF_IDENTITY {
    std::string line, manufacturer, model, serial, firmware, options;
};

class INTREF_PORT {
public:
    explicit INTREF_PORT(QRUSB2_IO_CONTEXT& link);
    INTREF_PORT(const INTREF_PORT&) = delete;
    INTREF_PORT& operator=(const INTREF_PORT&) = delete;

    // The port for a "$IR_port" setting: empty = the pass-through; "AUTO" = the one listed port
    // whose USB product text holds "CP210". True only when a port name was set.
    bool select(const char* setting);
    const std::string& port_name() const { return name_; }
    bool uses_serial() const { return !name_.empty(); }
    bool serial_open() const { return com_.is_open(); }
    void close_serial() { com_.close(); }

    bool set_baud(int baud);
    // Drops whatever the module sent so far.
    bool resync();
    INTREF_READ read(uint8_t* buffer, size_t size, int terminator);
    bool write(const void* bytes, size_t length);
    // A failed read reported on the link at failure level.
    void report_read_error(const INTREF_READ& r);
    // After a failed read: false when reading cannot go on (port closed or status re-read failed).
    bool recover();

    // Reads lines until the match text came, a pass was silent (with stop_when_silent) or
    // max_lines lines came; then drops the rest. Returns the bytes read.
    int flush(const char* match, bool stop_when_silent, int timeout_ms, int max_lines);
    // One line into out (at most size bytes, zero-terminated after each byte with terminate);
    // returns the count.
    int readln(char* out, size_t size, bool terminate, int timeout_ms, int dropout_ms, int terminator);
    // Echo off, "*IDN?" and the identity line holding the match text; each part printed on the
    // link at the given level.
    bool identify(int level, const char* match, INTREF_IDENTITY& identity);

    QRUSB2_IO_CONTEXT& link;

private:
    std::string name_;
    COMPORT com_;
    INTREF_PASSTHROUGH_READER ring_;
};
