// The module's UART reached through the instrument's own USB link: bytes from the module arrive in
// a 256-byte ring inside every status packet, bytes to it go in bulk commands of at most 255 data
// bytes, and the UART rate is a divisor of 48 MHz. Needs FPGA version 269 or later.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

inline constexpr int INTREF_PASSTHROUGH_FPGA = 269;
inline constexpr uint8_t CVCMD_OPT_BAUD = 145;
inline constexpr uint8_t CVCMD_OPT_SEND = 146;
inline constexpr size_t INTREF_MAX_PIECE = 255;

// What a status packet carries for the pass-through: ring head (byte 48), free-running UART
// start-bit and stop-bit error counts (bytes 49, 50) and the ring (bytes 248-503).
struct INTREF_RING {
    uint8_t head = 0;
    uint8_t start_errors = 0;
    uint8_t stop_errors = 0;
    std::array<uint8_t, 256> bytes{};
};

INTREF_RING intref_ring_from_status(const uint8_t* packet);

struct INTREF_READ {
    bool ok = false;
    int error_word = 0;  // -1: transport failed; else (stop errors << 8) + start errors
    size_t count = 0;
};

// One read of the pass-through: up to min(size, 256) bytes in up to two passes against fresh
// status packets. A read stopped at the terminator or by a full buffer leaves the rest in the
// ring for the next read. UART errors fail the read and keep the stored packet.
class INTREF_PASSTHROUGH_READER {
public:
    using FETCH = std::function<bool(INTREF_RING&)>;    // reads a fresh status packet
    using SLEEP = std::function<void(int ms)>;

    INTREF_PASSTHROUGH_READER(FETCH fetch, SLEEP sleep) : fetch_(std::move(fetch)), sleep_(std::move(sleep)) {}

    INTREF_READ read(uint8_t* buffer, size_t size, int terminator);
    // Everything already in the ring counts as consumed.
    bool resync() { return fetch_(stored_); }
    const INTREF_RING& stored() const { return stored_; }

private:
    FETCH fetch_;
    SLEEP sleep_;
    INTREF_RING stored_;
};

// The bulk commands that carry bytes to the module: [146, n, n bytes], n at most 255, so a longer
// command goes in several pieces.
std::vector<std::vector<uint8_t>> intref_send_commands(const uint8_t* bytes, size_t length);
// [145, divisor low, divisor high], divisor = 48 MHz / baud rounded half away from zero.
std::array<uint8_t, 3> intref_baud_command(int baud);

struct INTREF_PORT_CHOICE {
    std::string name;  // empty: the USB pass-through
    bool found = false;
};

struct INTREF_PORT_INFO {
    std::string name;
    std::string friendly_name;
};

// The option port for a setting: empty = pass-through; "AUTO" (any case) = the one listed port whose
// friendly name contains "CP210" (two or more are ambiguous and leave the pass-through); else the
// setting itself.
INTREF_PORT_CHOICE intref_choose_port(const std::string& setting, const std::vector<INTREF_PORT_INFO>& ports);
