// A block of 32-bit ARGB pixels (0xAARRGGBB), rows from the top, each row left to right: what the
// image writers encode. Alpha is not written by any of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct PIXEL_IMAGE {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;   // width x height

    uint32_t at(int x, int y) const { return argb[static_cast<size_t>(y) * width + x]; }
};

inline uint8_t red_of(uint32_t argb) { return static_cast<uint8_t>(argb >> 16); }
inline uint8_t green_of(uint32_t argb) { return static_cast<uint8_t>(argb >> 8); }
inline uint8_t blue_of(uint32_t argb) { return static_cast<uint8_t>(argb); }

// Little-endian words as the image formats store them.
inline void put_u16(std::vector<uint8_t>& out, unsigned value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}
inline void put_u32(std::vector<uint8_t>& out, uint32_t value)
{
    put_u16(out, value & 0xFFFF);
    put_u16(out, value >> 16);
}
inline unsigned get_u16(const uint8_t* bytes) { return bytes[0] | (bytes[1] << 8); }
