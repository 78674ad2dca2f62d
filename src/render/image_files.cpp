#include "render/image_files.h"

#include "core/safe_file.h"
#include "platform/sys/regular_file.h"
#include "render/image/bmp_image.h"
#include "render/image/colour_quantizer.h"
#include "render/image/gif_model.h"
#include "render/image/pcx_image.h"
#include "render/image/tga_image.h"
#include "render/pane_drawing.h"
#include "render/window_layer.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

bool save(const char* path, const std::vector<uint8_t>& bytes)
{
    return !bytes.empty() && save_bytes_safely(path, bytes.data(), bytes.size());
}

std::unique_ptr<uint8_t[]> to_block(const std::vector<uint8_t>& bytes)
{
    if (bytes.empty())
        return nullptr;
    auto block = std::make_unique<uint8_t[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), block.get());
    return block;
}

bool read_file(const char* path, std::vector<uint8_t>& bytes)
{
    READ_OPENING opening;
    return read_regular_file(path, bytes, opening);
}

}  // namespace

PIXEL_IMAGE pane_pixels(const KWL_PANE& pane)
{
    PIXEL_IMAGE image;
    image.width = std::max(pane.x1 - pane.x0 + 1, 0);
    image.height = std::max(pane.y1 - pane.y0 + 1, 0);
    image.argb.resize(static_cast<size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.argb[static_cast<size_t>(y) * image.width + x] = pane_get_pixel(pane, x, y);
    return image;
}

bool pane_save_png(const KWL_PANE& pane, const char* path)
{
    KWL_ENCODER encoder;
    if (!pane_surface(pane) || path == nullptr || kwl_find_encoder("image/png", &encoder) < 0)
        return false;
    std::vector<uint8_t> bytes;
    return pane_surface(pane)->encode_image(encoder.format, bytes) && save(path, bytes);
}

int pane_save_tga(const KWL_PANE& pane, const char* path)
{
    return pane_surface(pane) && save(path, encode_tga(pane_pixels(pane)));
}

int pane_save_bmp(const KWL_PANE& pane, const char* path)
{
    return pane_surface(pane) && save(path, encode_bmp(pane_pixels(pane)));
}

int pane_save_pcx(const KWL_PANE& pane, const char* path)
{
    return pane_surface(pane) && save(path, encode_pcx(quantize_image(pane_pixels(pane))));
}

int pane_save_gif(const KWL_PANE& pane, const char* path)
{
    return pane_surface(pane) && gif_save_file(path, gif_model_of(quantize_image(pane_pixels(pane))));
}

std::unique_ptr<uint8_t[]> tga_decode(const uint8_t* file_image, size_t length, int* width, int* height)
{
    std::string error;
    const std::vector<uint8_t> rgb = decode_tga(file_image, length, width, height, error);
    if (!error.empty())
        kwl_error_box("Error", "%s", error.c_str());
    return to_block(rgb);
}

std::unique_ptr<uint8_t[]> pcx_load(const char* path, int* width, int* height)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!read_file(path, bytes))
        return nullptr;
    return to_block(decode_pcx(bytes.data(), bytes.size(), width, height, error));
}

std::unique_ptr<uint8_t[]> pcx_load_palette(const char* path)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!read_file(path, bytes))
        return nullptr;
    return to_block(decode_pcx_palette(bytes.data(), bytes.size(), error));
}
