// GIF files as a model in memory: the screen with its global colour table, then image and
// extension blocks. The writer encodes a model in one pass with its own LZW encoder; the reader
// builds a model from a file.
#pragma once

#include "render/image/colour_quantizer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct GIF_BLOCK {
    char separator = ',';   // ',' an image, '!' an extension
    // Image.
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool local_table = false;
    bool interlace = false;
    bool sort = false;
    int local_table_bits = 0;   // the table has 2^bits entries
    std::vector<PALETTE_COLOUR> local_colours;
    int min_code_size = 8;
    std::vector<uint8_t> pixels;   // width x height indices, rows from the top
    // Extension.
    int function_code = 0;
    std::vector<std::vector<uint8_t>> sub_blocks;
};

struct GIF_MODEL {
    std::string signature = "GIF87a";
    int width = 0;
    int height = 0;
    bool global_table = false;
    int colour_resolution = 8;
    bool sort = false;
    int table_bits = 8;
    int background = 0;
    int aspect = 0;
    std::vector<PALETTE_COLOUR> global_colours;
    std::vector<GIF_BLOCK> blocks;
};

// The whole file of the model.
std::vector<uint8_t> gif_encode(const GIF_MODEL& model);
// Writes the file through a temporary file beside it; false (old file kept) on failure.
bool gif_save_file(const char* path, const GIF_MODEL& model);

// The rows of an image in the order they are stored: top to bottom, or when interlaced in four
// passes starting at rows 0, 4, 2, 1 with steps 8, 8, 4, 2.
std::vector<int> gif_row_order(int height, bool interlace);

// The image data of one block: the code size byte, the LZW codes in sub-blocks, the terminator.
void gif_encode_image_data(const GIF_BLOCK& image, std::vector<uint8_t>& out);

// The model of a frame reduced to 256 colours: one image, global table of 256 entries in which
// every entry of 248 or more in all three components is pure white.
GIF_MODEL gif_model_of(const INDEXED_IMAGE& image);

// Images larger than this are refused by the reader, so a small damaged file cannot ask for a
// huge block.
inline constexpr size_t GIF_MAX_PIXELS = size_t(1) << 26;

// The model of a file in memory, null when it does not begin "GIF" or a block is bad (an image
// outside the size limit). Missing bytes read as 0; codes beyond the next free code and data
// that ends early end the image. With first_image_only the reading stops after the first image.
std::unique_ptr<GIF_MODEL> gif_decode(const uint8_t* data, size_t length, bool first_image_only = false);
std::unique_ptr<GIF_MODEL> gif_load_file(const char* path, bool first_image_only = false);
