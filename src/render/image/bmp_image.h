// BMP files: uncompressed 24-bit bitmaps, rows stored bottom-up, each padded to a multiple of
// four bytes, pixel data at byte 58.
#pragma once

#include "render/image/pixel_image.h"

#include <cstdint>
#include <vector>

// The whole file; empty for an image without pixels.
std::vector<uint8_t> encode_bmp(const PIXEL_IMAGE& image);
