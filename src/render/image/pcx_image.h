// PCX files: 8-bit run-length encoded images with a 256-colour palette after the pixel data.
#pragma once

#include "render/image/colour_quantizer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr size_t PCX_ROW_BUFFER = 16384;
inline constexpr size_t PCX_HEADER_SIZE = 128;
inline constexpr size_t PCX_PALETTE_SIZE = 768;

// Encodes one row into out (room for PCX_ROW_BUFFER bytes): runs of at most 63 equal bytes; a run
// of two or more, or a lone byte of 0xC0 or above, as 0xC0 + length and the byte. Returns the
// encoded length, or -1 when the row needs more room than the buffer has.
int pcx_encode_row(const uint8_t* row, int length, uint8_t* out);

// The whole file of a frame reduced to 256 colours: the header's 16-colour map holds the first
// 16 palette entries as they are, the trailing palette turns entries of 252 or more in all
// three components into pure white. Empty when the image does not fit the format or a row
// cannot be encoded.
std::vector<uint8_t> encode_pcx(const INDEXED_IMAGE& image);

// The reader's two views of a file in memory. Both check the header (manufacturer 0x0A, version
// 5, encoding 1, 8 bits per pixel, xmin <= xmax, ymin <= ymax, width <= bytes per line, bytes per
// line x planes at most 16,384). Empty on a bad or truncated file, with the reason in error.
std::vector<uint8_t> decode_pcx(const uint8_t* data, size_t length, int* width, int* height, std::string& error);
// The last 768 bytes of the file, when they lie after the header.
std::vector<uint8_t> decode_pcx_palette(const uint8_t* data, size_t length, std::string& error);
