// Conversions between RGB and YCbCr (integer BT.601 studio range), used to brighten trace colours.
#pragma once

#include <array>
#include <cstdint>

using BYTE_TRIPLE = std::array<uint8_t, 3>;

BYTE_TRIPLE rgb_to_ycbcr(uint8_t r, uint8_t g, uint8_t b);
BYTE_TRIPLE ycbcr_to_rgb(uint8_t y, uint8_t cb, uint8_t cr);
// The bytes R, G, B of 0xRRGGBB.
BYTE_TRIPLE rgb_to_bytes(uint32_t rgb);
