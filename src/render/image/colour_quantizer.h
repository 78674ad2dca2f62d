// Colour reduction for the 256-colour image formats: a histogram of the frame on a 32 x 32 x 32
// grid of colour cells, reduced to at most 256 colours by Wu's optimal quantiser (boxes of cells
// cut where the summed variance falls most), and a cached nearest-colour lookup that maps each
// pixel to a palette index.
#pragma once

#include "render/image/pixel_image.h"

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

struct PALETTE_COLOUR {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    bool operator==(const PALETTE_COLOUR&) const = default;
};

inline constexpr int QUANTIZER_SIDE = 33;   // cells 1 to 32 per axis; index 0 stays zero
inline constexpr int MAX_PALETTE = 256;

// The histogram's moments per cell. Counts and sums are 64-bit: a white frame of 8.4 million
// pixels already sums past 2^31 per component.
struct QUANTIZER {
    static constexpr int CELLS = QUANTIZER_SIDE * QUANTIZER_SIDE * QUANTIZER_SIDE;
    std::vector<int64_t> count = std::vector<int64_t>(CELLS);
    std::vector<int64_t> sum_r = std::vector<int64_t>(CELLS);
    std::vector<int64_t> sum_g = std::vector<int64_t>(CELLS);
    std::vector<int64_t> sum_b = std::vector<int64_t>(CELLS);
    std::vector<double> sum_squares = std::vector<double>(CELLS);
};

void quantizer_add_pixel(QUANTIZER& state, int r, int g, int b);
// Turns the histogram into a palette of at most wanted (at most 256) colours and returns how
// many it made; 0 when wanted is 0. The state's arrays hold cumulative moments afterwards.
int quantizer_build_palette(QUANTIZER& state, PALETTE_COLOUR* palette, int wanted);

// The nearest of the palette's colours per 15-bit colour key, best and second best, found on the
// first lookup of the key.
struct NEAREST_COLOUR_CACHE {
    NEAREST_COLOUR_CACHE(const PALETTE_COLOUR* palette, int colours);
    std::vector<PALETTE_COLOUR> palette;
    std::vector<int16_t> best = std::vector<int16_t>(32768, -1);
    std::vector<int16_t> second = std::vector<int16_t>(32768, -1);
    std::minstd_rand random{1};
};

// The palette index for the colour. With a dither level above 0 the second best answers when a
// random number's low four bits reach the level.
int quantizer_nearest_index(NEAREST_COLOUR_CACHE& cache, int r, int g, int b, int dither);

// A frame reduced to 256 colours: the palette (entries past the colours made are black) and one
// index per pixel, rows from the top.
struct INDEXED_IMAGE {
    int width = 0;
    int height = 0;
    std::array<PALETTE_COLOUR, MAX_PALETTE> palette{};
    int colours = 0;
    std::vector<uint8_t> indices;
};
INDEXED_IMAGE quantize_image(const PIXEL_IMAGE& image);
