// One open serial device (a tty): opened for reading and writing without becoming the
// controlling terminal, marked exclusive (TIOCEXCL), its line settings saved at open and put back
// at close. Every call returns 0 or an errno value.
#pragma once

#include <cstddef>
#include <memory>

struct SERIAL_MODE;

class SERIAL_DEVICE {
public:
    SERIAL_DEVICE();
    ~SERIAL_DEVICE();
    SERIAL_DEVICE(const SERIAL_DEVICE&) = delete;
    SERIAL_DEVICE& operator=(const SERIAL_DEVICE&) = delete;

    int open(const char* path);
    bool is_open() const { return descriptor >= 0; }
    // Puts the saved settings back and closes; nothing when closed.
    void close();

    // Discards what was received and not read and what was written and not sent.
    int purge();
    // Raw 8-bit-clean settings from the saved ones: the baud rate and byte size given, no parity,
    // one stop bit, no flow control, receiver on, modem lines ignored.
    int configure(int baud, int data_bits);
    // Raw settings from the saved ones with what the mode asks for.
    int configure(const SERIAL_MODE& mode);
    // Changes the baud rate of the settings in force.
    int set_baud(int baud);
    // Raises or drops DTR or RTS (a device without modem lines, such as a pseudo-terminal,
    // ignores it).
    void set_dtr(bool on);
    void set_rts(bool on);

    // Writes all bytes unless an error comes first; written counts what went out.
    int write(const void* bytes, size_t count, size_t* written);
    // Reads what is there, up to max bytes, waiting at most wait_ms for the first byte;
    // got = 0 when nothing came.
    int read(void* buffer, size_t max, int wait_ms, size_t* got);

private:
    struct SETTINGS;
    int apply(const SETTINGS& settings);
    int descriptor = -1;
    std::unique_ptr<SETTINGS> saved;     // the device's settings before opening
    std::unique_ptr<SETTINGS> working;   // the settings in force
};
