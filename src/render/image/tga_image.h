// TGA files: the writer makes run-length encoded 16-bit true-colour files (image type 10, origin
// at the top left); the reader takes types 2 and 10 at 16, 24 or 32 bits per pixel.
#pragma once

#include "render/image/pixel_image.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The whole file. Widths and heights above 65,535 do not fit the format: the result is empty.
std::vector<uint8_t> encode_tga(const PIXEL_IMAGE& image);

// w x h pixels of three bytes R, G, B, rows from the top. Empty on failure, with the reason in
// error (a line ending in '\n'). Every length is checked against the data's size.
std::vector<uint8_t> decode_tga(const uint8_t* data, size_t length, int* width, int* height, std::string& error);
