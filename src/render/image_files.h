// The graph as an image file: PNG through the graphics library's encoder, TGA, BMP, PCX and GIF
// through the program's own writers. Each writer takes a pane and a file name; the image has the
// pane's size and is read from its window starting at window pixel (0, 0), so for the export
// pane it is the whole frame. Every file goes through a temporary file beside the target: a
// failed save returns 0 and leaves the old file as it was. The writers report nothing.
// Also the readers of TGA, PCX and GIF files.
#pragma once

#include "render/image/pixel_image.h"

#include <cstddef>
#include <cstdint>
#include <memory>

struct KWL_PANE;

// The pixels of the pane's size from window pixel (0, 0).
PIXEL_IMAGE pane_pixels(const KWL_PANE& pane);

// The whole bitmap of the pane's window as PNG; true when written.
bool pane_save_png(const KWL_PANE& pane, const char* path);
int pane_save_tga(const KWL_PANE& pane, const char* path);
int pane_save_bmp(const KWL_PANE& pane, const char* path);
int pane_save_pcx(const KWL_PANE& pane, const char* path);
int pane_save_gif(const KWL_PANE& pane, const char* path);

// The pixels (three bytes R, G, B, rows from the top) of a TGA file image of the given length;
// null on failure, the reason shown in an error box captioned "Error".
std::unique_ptr<uint8_t[]> tga_decode(const uint8_t* file_image, size_t length, int* width, int* height);
// The palette indices of a PCX file, rows from the top; null on failure.
std::unique_ptr<uint8_t[]> pcx_load(const char* path, int* width, int* height);
// The 768-byte palette of a PCX file; null on failure.
std::unique_ptr<uint8_t[]> pcx_load_palette(const char* path);
