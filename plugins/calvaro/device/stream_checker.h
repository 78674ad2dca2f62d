// The rules every reader of the instrument's packet stream keeps: the session token it asks for,
// the packets skipped until the token comes back, the sync word that counts the data packets,
// the error bit, and the payload counts. One checker per stream; the acquisition thread and the
// input search feed it each 512-byte packet in the order received.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr size_t CV_PACKET_SIZE = 512;
inline constexpr int CV_SAMPLES_PER_PACKET = 15;
inline constexpr int CV_PAYLOAD_OFFSET = 32;
inline constexpr int CV_SAMPLE_BYTES = 32;

enum CV_PACKET_TYPE : uint8_t { CVTYPE_STATUS = 0, CVTYPE_NARROWBAND = 2, CVTYPE_WIDEBAND = 3 };

// The line after the failure line of a packet with the error bit: what it means, what helps.
inline constexpr const char* CV_OVERFLOW_MEANING =
    "The unit's buffer overflowed: this computer did not take the data in time. Close programs that keep it busy, "
    "keep fewer measurement types, choose a lower data rate, or try another USB port.\n";

// Little-endian fields of a packet.
inline uint16_t cv_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t cv_u32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// The sample count of data packet `index` of `per_transfer`; -1 when it is more than a packet
// holds, with the failure text in `text`.
int cv_sample_count(const uint8_t* packet, int index, int per_transfer, char* text, size_t size);

class CV_STREAM_CHECKER {
public:
    enum class VERDICT {
        send_token,  // the first packet: send token() with command 7; the packet itself is not used
        skip,        // a packet sent before the current token
        status,      // a status packet inside the stream
        narrowband,  // data to use: sample_count() samples
        wideband,
        unknown,     // a type the stream does not know; message() tells it
        failed,      // the stream has failed; message() tells why
    };

    // With data_first, the token is taken from the first data packet (status packets before it
    // are skipped); otherwise from the very first packet.
    explicit CV_STREAM_CHECKER(bool data_first) : data_first(data_first) {}

    // Starts anew: the next packet's token decides the new one.
    void restart();
    VERDICT check(const uint8_t* packet, int index, int per_transfer);

    uint8_t token() const { return session_token; }
    int sample_count() const { return count; }
    // A wideband packet that is not full breaks the continuity of the wideband phase.
    bool wideband_break() const { return broken; }
    const char* message() const { return text; }

private:
    enum class PHASE { first, awaiting_token, streaming };

    VERDICT fail(const char* fmt, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;

    bool data_first;
    PHASE phase = PHASE::first;
    uint8_t session_token = 0;
    uint16_t expected_sync = 0;
    int count = 0;
    bool broken = false;
    char text[512] = {};
};
