// Intel HEX text for the module programmer's tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Intel HEX of bytes at an address, 16 bytes a record, with an extended linear address record.
inline std::string make_hex(uint32_t address, const std::vector<uint8_t>& bytes)
{
    std::string text;
    auto record = [&](uint8_t type, uint16_t offset, const uint8_t* data, size_t n) {
        char head[16];
        std::snprintf(head, sizeof head, ":%02X%04X%02X", static_cast<unsigned>(n), offset, type);
        text += head;
        unsigned sum = static_cast<unsigned>(n) + (offset >> 8) + (offset & 0xFF) + type;
        for (size_t i = 0; i < n; ++i) {
            char b[4];
            std::snprintf(b, sizeof b, "%02X", data[i]);
            text += b;
            sum += data[i];
        }
        char tail[8];
        std::snprintf(tail, sizeof tail, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
        text += tail;
    };
    const uint8_t upper[2] = {static_cast<uint8_t>(address >> 24), static_cast<uint8_t>(address >> 16)};
    record(4, 0, upper, 2);
    for (size_t i = 0; i < bytes.size(); i += 16)
        record(0, static_cast<uint16_t>(address + i), bytes.data() + i, std::min<size_t>(16, bytes.size() - i));
    record(1, 0, nullptr, 0);
    return text;
}

