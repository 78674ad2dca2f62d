// A simulated serial data logger on a pseudo-terminal: it sends text lines of readings, one per
// call, as a temperature and humidity logger would ("T=25.03 C H=41.2 %"). Its readings drift
// from a seeded generator, so a run of the simulation repeats exactly.
#pragma once

#include <cstdint>
#include <string>

#include "platform/serial/pseudo_terminal.h"

class DATA_LOGGER {
public:
    explicit DATA_LOGGER(uint64_t seed = 1);

    bool is_open() const { return pty.is_open(); }
    // The device path a serial port opens to listen to the logger.
    const std::string& device_path() const { return pty.device_path(); }
    // Sends the text and a line end ("\r\n"); false when the line could not be written.
    bool send_line(const std::string& text);
    // Sends raw bytes, as a logger that is cut off mid-line would.
    bool send_bytes(const std::string& bytes);
    // The next reading as a line of text (not sent).
    std::string next_reading();

private:
    double uniform();   // in [-0.5, 0.5)

    PSEUDO_TERMINAL pty;
    uint64_t state;
    double temperature = 25.0;
    double humidity = 40.0;
};
