#include "render/image/bmp_image.h"

namespace {

constexpr uint32_t PIXEL_OFFSET = 58;
constexpr uint32_t PIXELS_PER_METRE = 2952;   // 75 dots per inch

}  // namespace

std::vector<uint8_t> encode_bmp(const PIXEL_IMAGE& image)
{
    std::vector<uint8_t> out;
    const int w = image.width;
    const int h = image.height;
    if (w < 1 || h < 1)
        return out;
    const uint32_t stride = (3u * w + 3) & ~3u;
    const uint32_t image_size = stride * h;
    out.reserve(PIXEL_OFFSET + image_size);
    out.push_back('B');
    out.push_back('M');
    put_u32(out, image_size + PIXEL_OFFSET);
    put_u32(out, 0);
    put_u32(out, PIXEL_OFFSET);

    put_u32(out, 40);
    put_u32(out, w);
    put_u32(out, h);
    put_u16(out, 1);
    put_u16(out, 24);
    put_u32(out, 0);
    put_u32(out, image_size);
    put_u32(out, PIXELS_PER_METRE);
    put_u32(out, PIXELS_PER_METRE);
    put_u32(out, 0);
    put_u32(out, 0);
    put_u32(out, 0);   // fills up to the pixel data offset

    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t p = image.at(x, y);
            out.push_back(blue_of(p));
            out.push_back(green_of(p));
            out.push_back(red_of(p));
        }
        out.resize(out.size() + (stride - 3u * w), 0);
    }
    return out;
}
