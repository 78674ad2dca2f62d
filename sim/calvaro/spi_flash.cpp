#include "spi_flash.h"

#include <algorithm>

namespace usbsim {

namespace {

constexpr int64_t ERASE_US = 50000;
constexpr int64_t PAGE_US = 700;
constexpr uint32_t PAGE = 256;

uint32_t address_of(const std::vector<uint8_t>& command)
{
    return static_cast<uint32_t>(command[1] << 16 | command[2] << 8 | command[3]);
}

}  // namespace

SPI_FLASH::SPI_FLASH(bool blank) : memory(SIZE, 0xFF)
{
    if (!blank) {
        // A measurement design: anything but an erased first page configures the FPGA.
        for (uint32_t i = 0; i < 0x1000; ++i)
            memory[i] = static_cast<uint8_t>(i * 7 + 3);
    }
}

void SPI_FLASH::select(bool on, int64_t now_us)
{
    if (on && !selected_) {
        command_.clear();
        reading_ = 0;
    }
    if (!on && selected_)
        execute(now_us);
    selected_ = on;
}

void SPI_FLASH::shift(const uint8_t* bytes, uint32_t count)
{
    if (selected_)
        command_.insert(command_.end(), bytes, bytes + count);
    if (command_.size() >= 4 && command_[0] == 0x03 && reading_ == 0) {
        reading_ = 0x03;
        read_address_ = address_of(command_);
    } else if (!command_.empty() && command_[0] == 0x05) {
        reading_ = 0x05;
    }
}

void SPI_FLASH::clock_out(uint8_t* block, int64_t now_us)
{
    for (int i = 0; i < 512; ++i) {
        if (reading_ == 0x03) {
            block[i] = memory[read_address_ % SIZE];
            ++read_address_;
        } else {
            block[i] = reading_ == 0x05 ? static_cast<uint8_t>((busy(now_us) ? 1 : 0) | (write_enabled_ ? 2 : 0)) : 0xFF;
        }
    }
}

void SPI_FLASH::execute(int64_t now_us)
{
    if (command_.empty() || busy(now_us))
        return;
    switch (command_[0]) {
    case 0x06: write_enabled_ = true; break;
    case 0x01: write_enabled_ = false; break;
    case 0xC7:
        if (write_enabled_) {
            std::fill(memory.begin(), memory.end(), 0xFF);
            busy_until_us = now_us + ERASE_US;
        }
        write_enabled_ = false;
        break;
    case 0x02:
        if (write_enabled_ && command_.size() > 4) {
            const uint32_t page = address_of(command_) & ~(PAGE - 1);
            const size_t n = std::min<size_t>(command_.size() - 4, PAGE);
            for (size_t i = 0; i < n; ++i)
                memory[(page + i) % SIZE] &= command_[4 + i];   // programming only clears bits
            busy_until_us = now_us + PAGE_US;
        }
        write_enabled_ = false;
        break;
    default: break;
    }
}

}  // namespace usbsim
