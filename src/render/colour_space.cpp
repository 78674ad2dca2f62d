#include "render/colour_space.h"

#include <algorithm>

namespace {

uint8_t clamp_byte(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

}  // namespace

BYTE_TRIPLE rgb_to_ycbcr(uint8_t r, uint8_t g, uint8_t b)
{
    return {clamp_byte(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16),
            clamp_byte(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128),
            clamp_byte(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128)};
}

BYTE_TRIPLE ycbcr_to_rgb(uint8_t y, uint8_t cb, uint8_t cr)
{
    const int c = y - 16;
    const int d = cb - 128;
    const int e = cr - 128;
    return {clamp_byte((298 * c + 409 * e + 128) >> 8), clamp_byte((298 * c - 100 * d - 208 * e + 128) >> 8),
            clamp_byte((298 * c + 516 * d + 128) >> 8)};
}

BYTE_TRIPLE rgb_to_bytes(uint32_t rgb)
{
    return {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb)};
}
