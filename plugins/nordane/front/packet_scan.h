// The checks every sample packet passes before the engine sees it: its status, the session
// token's handshake and the sequence number. One scanner per run, fed each block in order.
//
// Sample packet, 64 bytes, little-endian: 0 sequence number (32 bits, +1 per packet), 4 session
// token echo, 6 status (16 bits, 0 = good), 8 four 32-bit zero-crossing counters, 24 four pairs
// of signed 32-bit I and Q, 62 FPGA version minor, 63 major.
#pragma once

#include <cstdint>

class NORDANE_PROCESS;

inline constexpr int PACKET_SIZE = 64;
inline constexpr int PACKETS_PER_TRANSFER = 1024;

// What the scan asks of the run: send the session token, take note of the FPGA version.
class SCAN_LINK {
public:
    virtual ~SCAN_LINK() = default;
    virtual void send_token(uint8_t token) = 0;
    virtual void synchronised(uint8_t fpga_major, uint8_t fpga_minor) = 0;
};

class PACKET_SCANNER {
public:
    // Scans the whole packets of `bytes` bytes; false after an error (reported and counted in
    // the engine). A block short of a full transfer is an error after its last whole packet.
    bool scan(const uint8_t* block, int bytes, NORDANE_PROCESS& engine, SCAN_LINK& link);
    bool synchronised() const { return in_sync; }
    // The session token sent (valid once the first good packet was seen).
    uint8_t token() const { return session_token; }

private:
    bool token_sent = false;
    uint8_t session_token = 0;
    bool in_sync = false;
    uint32_t expected = 0xFFFFFFFF;
};
