#include "spi_prom.h"

#include <algorithm>

namespace usbsim {

namespace {

constexpr int64_t ERASE_US = 400000;
constexpr int64_t PAGE_US = 800;
constexpr int64_t STATUS_WRITE_US = 5000;
constexpr uint32_t READ_BLOCK = 512;

}  // namespace

SPI_PROM::SPI_PROM() : memory(PROM_SIZE, 0xFF) {}

void SPI_PROM::bridge_packet(const uint8_t* data, uint32_t length, int64_t now_us)
{
    now_us_ = now_us;
    if (length == 2 && data[0] == 0x02) {
        if (data[1] == 0x01) {
            selected_ = true;
            command_.clear();
        } else {
            if (selected_)
                end_command(now_us);
            selected_ = false;
        }
    } else if (length >= 3 && data[0] == 0x06 && length == 2u + data[1] + 1u) {
        for (uint32_t i = 2; i < length; ++i)
            shift(data[i]);
    } else if (length == 1 && data[0] == 0x05) {
        for (uint32_t i = 0; i < READ_BLOCK; ++i)
            read_back_.push_back(shift_in());
    }
    // 0x01 0x32 is a pause; anything else the bridge ignores
}

void SPI_PROM::shift(uint8_t out)
{
    if (!selected_)
        return;
    command_.push_back(out);
    if (command_.size() == 4 && command_[0] == 0x03)
        read_address_ = (uint32_t{command_[1]} << 16 | uint32_t{command_[2]} << 8 | command_[3]) % PROM_SIZE;
}

uint8_t SPI_PROM::shift_in()
{
    if (!selected_ || command_.empty())
        return 0xFF;
    if (command_[0] == 0x05)
        return static_cast<uint8_t>((busy(now_us_) ? 1 : 0) | (write_enabled_ ? 2 : 0));
    if (command_[0] == 0x03 && command_.size() >= 4) {
        const uint8_t b = memory[read_address_];
        read_address_ = (read_address_ + 1) % PROM_SIZE;
        return b;
    }
    return 0xFF;
}

void SPI_PROM::end_command(int64_t now_us)
{
    if (command_.empty() || busy(now_us))
        return;   // a busy PROM ignores everything but status reads
    switch (command_[0]) {
    case 0x06: write_enabled_ = true; break;
    case 0x04: write_enabled_ = false; break;
    case 0x01:
        if (write_enabled_) {
            busy_until_ = now_us + STATUS_WRITE_US;
            write_enabled_ = false;
        }
        break;
    case 0xC7:
        if (write_enabled_) {
            std::fill(memory.begin(), memory.end(), 0xFF);
            busy_until_ = now_us + ERASE_US;
            write_enabled_ = false;
        }
        break;
    case 0x02:
        if (write_enabled_ && command_.size() > 4) {
            const uint32_t page = (uint32_t{command_[1]} << 16 | uint32_t{command_[2]} << 8) % PROM_SIZE;
            uint32_t column = command_[3];
            for (size_t i = 4; i < command_.size(); ++i) {
                memory[page + column] &= command_[i];
                column = (column + 1) & 0xFF;   // a page program wraps inside its page
            }
            busy_until_ = now_us + PAGE_US;
            write_enabled_ = false;
        }
        break;
    default: break;
    }
}

}  // namespace usbsim
