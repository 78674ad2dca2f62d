// An Intel HEX firmware file read whole into a flash image before anything is sent: every record's
// form, length and checksum are checked, and the file must end with its end-of-file record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ISP_HEX_IMAGE {
    uint32_t base = 0;           // address of bytes[0]
    std::vector<uint8_t> bytes;  // gaps between records hold 0xFF (erased flash)
};

inline constexpr uint32_t ISP_MAX_IMAGE = 512 * 1024;

// False with a message naming the line when the file is not a sound image.
bool isp_read_hex(std::string_view text, ISP_HEX_IMAGE& image, std::string& error);
