// A pseudo-terminal pair: the program's side (the master) is kept here; the other side is a
// device path that a serial port opens like any tty. Simulated serial instruments talk through it.
#pragma once

#include <cstddef>
#include <string>

class PSEUDO_TERMINAL {
public:
    PSEUDO_TERMINAL();   // is_open() tells whether the pair exists
    ~PSEUDO_TERMINAL();
    PSEUDO_TERMINAL(const PSEUDO_TERMINAL&) = delete;
    PSEUDO_TERMINAL& operator=(const PSEUDO_TERMINAL&) = delete;

    bool is_open() const { return master >= 0; }
    // The device path of the other side, e.g. "/dev/pts/3".
    const std::string& device_path() const { return path; }
    // Writes all bytes (waiting while the device's buffer is full); false on an error.
    bool write(const void* bytes, size_t count);
    bool write(const std::string& text) { return write(text.data(), text.size()); }
    // What the other side sent, waiting at most wait_ms for the first byte.
    std::string read(int wait_ms);

private:
    int master = -1;
    std::string path;
};
