// A simulated LPC UART boot loader with its flash, as the internal reference module's
// microcontroller presents it: synchronisation, echo, unlock, prepare, erase, write to RAM,
// copy to flash and read back, uuencoded with checksums every 20 lines. The application side
// only knows "syst:isp", which enters the loader, as do the boot-request and reset lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class LPC_BOOT_LOADER {
public:
    static constexpr uint32_t FLASH_SIZE = 512 * 1024;
    static constexpr uint32_t RAM_BASE = 0x10000000;
    static constexpr uint32_t RAM_SIZE = 32 * 1024;

    LPC_BOOT_LOADER();

    // Bytes from the host; the answers collect in output().
    void receive(const std::string& bytes);
    std::string take_output();
    // The module's boot-request (bit 0) and reset (bit 1) lines; a reset with the request held
    // enters the loader, without it starts the application.
    void set_lines(uint8_t lines);

    bool in_loader() const { return state_ != STATE::application; }
    const std::vector<uint8_t>& flash() const { return flash_; }
    int restarts() const { return restarts_; }

    // Faults: a flash byte whose lowest bit never programs; a loader that never answers.
    int64_t stuck_address = -1;
    bool silent = false;

private:
    enum class STATE { application, sync, sync_word, oscillator, commands, ram_data, read_back };

    void line(const std::string& text);
    void command(const std::string& text);
    void reply(const std::string& text) { out_ += text + "\r\n"; }
    void send_read_group();

    STATE state_ = STATE::application;
    std::string input_;
    std::string out_;
    std::vector<uint8_t> flash_;
    std::vector<uint8_t> ram_;
    bool echo_ = true, unlocked_ = false;
    int prepared_first_ = -1, prepared_last_ = -1;
    uint32_t data_address_ = 0, data_left_ = 0, group_start_ = 0;
    int group_lines_ = 0;
    unsigned group_sum_ = 0;
    std::vector<uint8_t> group_bytes_;
    uint8_t lines_ = 0;
    int restarts_ = 0;
};
