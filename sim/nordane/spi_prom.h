// The 512 KB SPI configuration PROM behind the bootstrap design's USB-to-SPI bridge: chip select,
// bytes shifted out and in, the write-enable latch, busy times, erase to 0xFF, and page programs
// that can only clear bits.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

namespace usbsim {

inline constexpr uint32_t PROM_SIZE = 524288;

class SPI_PROM {
public:
    SPI_PROM();

    // A bridge packet written on the bulk OUT endpoint at the given bus time.
    void bridge_packet(const uint8_t* data, uint32_t length, int64_t now_us);
    // Bytes the bridge has to return on the bulk IN endpoint.
    std::deque<uint8_t>& read_back() { return read_back_; }

    // With `stuck`, the PROM never finishes a write.
    bool stuck = false;
    std::vector<uint8_t> memory;

private:
    void shift(uint8_t out);
    uint8_t shift_in();
    void end_command(int64_t now_us);
    bool busy(int64_t now_us) const { return stuck ? busy_until_ > 0 : now_us < busy_until_; }

    bool selected_ = false;
    bool write_enabled_ = false;
    int64_t busy_until_ = 0;
    int64_t now_us_ = 0;
    std::vector<uint8_t> command_;   // the bytes of the command shifted out since select
    uint32_t read_address_ = 0;      // of a running read command
    std::deque<uint8_t> read_back_;
};

}  // namespace usbsim
