// The instrument's SPI configuration flash as the loader design reaches it: a command is the
// bytes shifted in between chip select and its release. Erase and page programming keep the
// write-in-progress bit set for a while of bus time; a stuck flash never clears it.
#pragma once

#include <cstdint>
#include <vector>

namespace usbsim {

class SPI_FLASH {
public:
    static constexpr uint32_t SIZE = 0x400000;

    explicit SPI_FLASH(bool blank);

    void select(bool on, int64_t now_us);
    void shift(const uint8_t* bytes, uint32_t count);
    // The 512 bytes the flash clocks out next: status bytes after a status read, data after a read.
    void clock_out(uint8_t* block, int64_t now_us);
    bool busy(int64_t now_us) const { return stuck || now_us < busy_until_us; }

    std::vector<uint8_t> memory;
    bool stuck = false;

private:
    void execute(int64_t now_us);

    std::vector<uint8_t> command_;
    bool selected_ = false;
    bool write_enabled_ = false;
    int reading_ = 0;             // 0 nothing, 0x05 status, 0x03 data
    uint32_t read_address_ = 0;
    int64_t busy_until_us = 0;
};

}  // namespace usbsim
