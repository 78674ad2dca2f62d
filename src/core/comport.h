// COMPORT: one serial port. It opens a device given as a path, optionally followed by a colon and
// a mode text ("/dev/ttyUSB0:baud=115200 parity=N data=8 stop=1"), configures it from the mode or
// from a baud rate and byte size, writes bytes and formatted text, and reads with a total and an
// inter-character timeout and an optional terminator. Any read, write or configuration error
// closes the port, so later calls see it closed and do nothing.
//
// While a COMPORT has a port open it holds the port's claim, a lock named for the device that
// other processes see (and that the system drops when the holder ends), besides the device's own
// exclusive flag. It also lists the system's serial ports with their USB identifiers, leaving out
// ports that another holder has claimed.
//
// A COMPORT belongs to one thread at a time; the buffers that read_buffer, read_string and
// error_text return are per thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/reporting.h"

class SERIAL_DEVICE;
class INSTANCE_LOCK;

inline constexpr int COMPORT_MAX_PORTS = 256;
inline constexpr int COMPORT_PORT_TEXT_SIZE = 512;
inline constexpr int COMPORT_NAME_SIZE = 260;          // the port text as opened
inline constexpr int COMPORT_READ_AHEAD = 64;
inline constexpr int COMPORT_READ_BUFFER_SIZE = 16384;

struct COMPORT_PORT {
    char name[COMPORT_PORT_TEXT_SIZE];          // the device path
    char description[COMPORT_PORT_TEXT_SIZE];
    int number;                                 // the digits ending the device name; -1 when none
    int vendor_id;                              // USB identifiers, 0 when none
    int product_id;
};

// The pause before the second try of an open that found the port taken. Tests replace it.
struct COMPORT_TIMING {
    void (*sleep_ms)(int ms);
};
extern COMPORT_TIMING comport_timing;

class COMPORT {
public:
    COMPORT();
    ~COMPORT();
    COMPORT(const COMPORT&) = delete;
    COMPORT& operator=(const COMPORT&) = delete;

    bool is_open() const;
    // The text of an error code (0: the last one kept), "Hosed" when the system has none; for
    // ENOLCK after a refused claim, the claim's refusal. With trim, trailing white space is cut.
    // At most 511 characters.
    const char* error_text(int code = 0, bool trim = false);
    // Fills the port table: every port whose description equals the filter without regard to
    // case (null: every port), except ports claimed by another holder. Returns the number listed.
    int enumerate(const char* filter);
    // DTR acts only when DTR control was asked for at open; RTS whenever the port is open.
    void set_dtr(bool on);
    void set_rts(bool on);
    void close();
    // 0 or an error code. A mode text in the port text overrides baud and byte_size.
    int open(const char* port, int baud, bool dtr_control, bool dtr_on, int byte_size);
    int set_baud(int baud);
    int printf(const char* fmt, ...) VARNEX_PRINTF(2, 3);
    int write(const void* bytes, int count, int* written);
    int write_string(const char* text, int* written);
    // One byte from the read-ahead, refilled (up to 64 bytes, waiting at most wait_ms, 10 ms
    // unless given) when empty.
    int read_byte(uint8_t* byte, bool* got, int wait_ms = 10);
    // Up to count bytes (at most 16384) into a per-thread buffer, cleared first; null when the
    // port is closed or a read failed. count becomes the number read.
    char* read_buffer(int* count, int total_ms, int gap_ms, int terminator);
    // Reads until count bytes came, the terminator (-1: none) came (it is stored and counted),
    // the gap passed after a byte, or the total passed: a positive total bounds only the wait for
    // the first byte, a negative one the whole read. buffer may be null. count becomes the number
    // read. 0 or the error code of a failed read (the port is then closed).
    int read_until(void* buffer, int* count, int total_ms, int gap_ms, int terminator);
    // At most max_length (at most 16383) characters in a per-thread buffer; empty when closed.
    const char* read_string(int total_ms, int gap_ms, int terminator, int max_length);
    // Reads and drops whatever comes for ms milliseconds, then empties the read-ahead. Returns
    // the bytes dropped.
    int drain(int ms);
    // True when another holder has the port (the device path of the port text), or when no claim
    // can be made (claim_refusal then says why). Otherwise, with keep, this COMPORT holds the claim
    // until it closes; without keep it is let go.
    bool claim_port(const char* port, bool keep);

    COMPORT_PORT* ports;       // the table of the last enumerate (COMPORT_MAX_PORTS entries)
    std::string claim_refusal;   // why the last claim_port could not claim, "" when held or free
    int port_count = 0;

private:
    int fail(int code);   // keeps the code, closes the port, returns the code

    std::unique_ptr<SERIAL_DEVICE> device;
    bool dtr_control = false;
    uint8_t read_ahead[COMPORT_READ_AHEAD] = {};
    int read_ahead_count = 0;
    char name[COMPORT_NAME_SIZE] = {};
    int last_error = 0;
    std::unique_ptr<INSTANCE_LOCK> hCOMSem;   // the port's claim while kept
    std::unique_ptr<COMPORT_PORT[]> port_table;
};

// The device path of a port text, the mode text after it (empty when none) and whether it fits:
// the text is cut at the last ':' before its first '=' when there is such a '=', so device paths
// that hold colons keep them.
bool split_port_text(const char* port, char* device, int device_size, const char** mode);
