#include "lpc_boot_loader.h"

#include "core/uu_text.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace {

constexpr int LINES_PER_CHECKSUM = 20;

int sector_of(uint32_t address)
{
    return address < 0x10000 ? static_cast<int>(address / 0x1000) : 16 + static_cast<int>((address - 0x10000) / 0x8000);
}

uint32_t sector_start(int sector)
{
    return sector < 16 ? static_cast<uint32_t>(sector) * 0x1000 : 0x10000 + static_cast<uint32_t>(sector - 16) * 0x8000;
}

}  // namespace

LPC_BOOT_LOADER::LPC_BOOT_LOADER() : flash_(FLASH_SIZE, 0xFF), ram_(RAM_SIZE, 0) {}

std::string LPC_BOOT_LOADER::take_output()
{
    std::string out;
    out.swap(out_);
    return out;
}

void LPC_BOOT_LOADER::set_lines(uint8_t lines)
{
    const bool reset_released = (lines_ & 2) && !(lines & 2);
    if (reset_released) {
        ++restarts_;
        state_ = (lines & 1) ? STATE::sync : STATE::application;
        input_.clear();
    }
    lines_ = lines;
}

void LPC_BOOT_LOADER::receive(const std::string& bytes)
{
    if (silent)
        return;
    for (char c : bytes) {
        if (state_ == STATE::sync) {
            if (c == '?') {
                reply("Synchronized");
                state_ = STATE::sync_word;
                input_.clear();
            }
            continue;
        }
        if (c == '\n' || (state_ == STATE::application && c == '\r')) {
            std::string text = input_;
            input_.clear();
            if (!text.empty() && text.back() == '\r')
                text.pop_back();
            line(text);
        } else {
            input_ += c;
        }
    }
}

void LPC_BOOT_LOADER::line(const std::string& text)
{
    switch (state_) {
    case STATE::application:
        if (text == "syst:isp") {
            state_ = STATE::sync;
            ++restarts_;
        }
        return;
    case STATE::sync:
        return;
    case STATE::sync_word:
        if (text == "Synchronized") {
            reply(text);
            reply("OK");
            state_ = STATE::oscillator;
        }
        return;
    case STATE::oscillator:
        reply(text);
        reply("OK");
        state_ = STATE::commands;
        return;
    case STATE::commands:
        if (echo_)
            reply(text);
        command(text);
        return;
    case STATE::ram_data: {
        if (group_lines_ == LINES_PER_CHECKSUM || data_left_ == 0) {
            const bool good = text == std::to_string(group_sum_);
            if (good) {
                std::copy(group_bytes_.begin(), group_bytes_.end(), ram_.begin() + (data_address_ - RAM_BASE));
                data_address_ += static_cast<uint32_t>(group_bytes_.size());
            } else {
                data_left_ += static_cast<uint32_t>(group_bytes_.size());
            }
            reply(good ? "OK" : "RESEND");
            group_bytes_.clear();
            group_lines_ = 0;
            group_sum_ = 0;
            if (good && data_left_ == 0)
                state_ = STATE::commands;
            return;
        }
        std::vector<uint8_t> bytes;
        uu_decode_line(text, bytes);
        for (uint8_t b : bytes)
            group_sum_ += b;
        group_bytes_.insert(group_bytes_.end(), bytes.begin(), bytes.end());
        data_left_ -= std::min<uint32_t>(data_left_, static_cast<uint32_t>(bytes.size()));
        ++group_lines_;
        return;
    }
    case STATE::read_back:
        if (text == "OK")
            group_start_ += static_cast<uint32_t>(group_bytes_.size());
        else
            data_left_ += static_cast<uint32_t>(group_bytes_.size());
        if (data_left_ == 0)
            state_ = STATE::commands;
        else
            send_read_group();
        return;
    }
}

void LPC_BOOT_LOADER::send_read_group()
{
    group_bytes_.clear();
    unsigned sum = 0;
    for (int l = 0; l < LINES_PER_CHECKSUM && data_left_ > 0; ++l) {
        const uint32_t n = std::min<uint32_t>(45, data_left_);
        const uint32_t at = group_start_ + static_cast<uint32_t>(group_bytes_.size());
        const uint8_t* src = &flash_[at];
        reply(uu_encode_line(src, n));
        for (uint32_t i = 0; i < n; ++i)
            sum += src[i];
        group_bytes_.insert(group_bytes_.end(), src, src + n);
        data_left_ -= n;
    }
    reply(std::to_string(sum));
}

void LPC_BOOT_LOADER::command(const std::string& text)
{
    std::istringstream in(text);
    std::string op;
    in >> op;
    long long a = 0, b = 0, c = 0;
    if (op == "A" && (in >> a)) {
        echo_ = a != 0;
        reply("0");
    } else if (op == "U" && (in >> a)) {
        unlocked_ = a == 23130;
        reply(unlocked_ ? "0" : "8");
    } else if (op == "B" && (in >> a >> b)) {
        reply("0");
    } else if (op == "P" && (in >> a >> b) && a <= b && b < 30) {
        prepared_first_ = static_cast<int>(a);
        prepared_last_ = static_cast<int>(b);
        reply("0");
    } else if (op == "E" && (in >> a >> b) && a <= b && b < 30) {
        if (!unlocked_ || a < prepared_first_ || b > prepared_last_)
            return reply("9");
        const uint32_t end = b == 29 ? FLASH_SIZE : sector_start(static_cast<int>(b) + 1);
        std::fill(flash_.begin() + sector_start(static_cast<int>(a)), flash_.begin() + end, 0xFF);
        prepared_first_ = prepared_last_ = -1;
        reply("0");
    } else if (op == "W" && (in >> a >> b) && a >= RAM_BASE && a + b <= RAM_BASE + RAM_SIZE && b % 4 == 0) {
        reply("0");
        data_address_ = static_cast<uint32_t>(a);
        data_left_ = static_cast<uint32_t>(b);
        group_bytes_.clear();
        group_lines_ = 0;
        group_sum_ = 0;
        state_ = STATE::ram_data;
    } else if (op == "C" && (in >> a >> b >> c) && (c == 256 || c == 512 || c == 1024 || c == 4096) &&
               a + c <= FLASH_SIZE && b >= RAM_BASE && b + c <= RAM_BASE + RAM_SIZE) {
        if (!unlocked_ || sector_of(static_cast<uint32_t>(a)) < prepared_first_ ||
            sector_of(static_cast<uint32_t>(a + c - 1)) > prepared_last_)
            return reply("9");
        for (long long i = 0; i < c; ++i) {
            uint8_t byte = ram_[b - RAM_BASE + i];
            if (a + i == stuck_address)
                byte |= 1;
            flash_[a + i] &= byte;
        }
        prepared_first_ = prepared_last_ = -1;
        reply("0");
    } else if (op == "R" && (in >> a >> b) && a + b <= FLASH_SIZE && b % 4 == 0) {
        reply("0");
        group_start_ = static_cast<uint32_t>(a);
        data_left_ = static_cast<uint32_t>(b);
        state_ = STATE::read_back;
        send_read_group();
    } else if (op == "G") {
        reply("0");
        state_ = STATE::application;
        ++restarts_;
    } else {
        reply("1");
    }
}
