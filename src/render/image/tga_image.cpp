#include "render/image/tga_image.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace {

constexpr size_t HEADER_SIZE = 18;
constexpr int MAX_PACKET = 128;

uint16_t tga_pixel(uint32_t argb)
{
    return static_cast<uint16_t>(((red_of(argb) >> 3) << 10) | ((green_of(argb) >> 3) << 5) | (blue_of(argb) >> 3));
}

void put_raw_packet(std::vector<uint8_t>& out, const uint16_t* pixels, int count)
{
    out.push_back(static_cast<uint8_t>(count - 1));
    for (int i = 0; i < count; ++i)
        put_u16(out, pixels[i]);
}

std::string format_error(const char* fmt, int value)
{
    char text[160];
    std::snprintf(text, sizeof text, fmt, value);
    return text;
}

// One pixel of the file's depth as R, G, B.
void read_pixel(const uint8_t* p, int bytes_per_pixel, uint8_t* rgb)
{
    if (bytes_per_pixel == 2) {
        const unsigned v = get_u16(p);
        const unsigned r = (v >> 10) & 31;
        const unsigned g = (v >> 5) & 31;
        const unsigned b = v & 31;
        rgb[0] = static_cast<uint8_t>((r << 3) | (r >> 2));
        rgb[1] = static_cast<uint8_t>((g << 3) | (g >> 2));
        rgb[2] = static_cast<uint8_t>((b << 3) | (b >> 2));
    } else {
        rgb[0] = p[2];
        rgb[1] = p[1];
        rgb[2] = p[0];
    }
}

}  // namespace

std::vector<uint8_t> encode_tga(const PIXEL_IMAGE& image)
{
    std::vector<uint8_t> out;
    const int w = image.width;
    const int h = image.height;
    if (w < 1 || h < 1 || w > 0xFFFF || h > 0xFFFF)
        return out;
    out = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    put_u16(out, w);
    put_u16(out, h);
    out.push_back(16);
    out.push_back(0x20);

    std::vector<uint16_t> row(w);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            row[x] = tga_pixel(image.at(x, y));
        int raw_start = 0;
        int raw_count = 0;
        int x = 0;
        while (x < w) {
            int run = 1;
            while (x + run < w && run < MAX_PACKET && row[x + run] == row[x])
                ++run;
            if (run >= 2) {
                if (raw_count > 0)
                    put_raw_packet(out, &row[raw_start], raw_count);
                raw_count = 0;
                out.push_back(static_cast<uint8_t>((run - 1) | 0x80));
                put_u16(out, row[x]);
                x += run;
                continue;
            }
            if (raw_count == 0)
                raw_start = x;
            if (++raw_count == MAX_PACKET) {
                put_raw_packet(out, &row[raw_start], raw_count);
                raw_count = 0;
            }
            ++x;
        }
        if (raw_count > 0)
            put_raw_packet(out, &row[raw_start], raw_count);
    }
    return out;
}

std::vector<uint8_t> decode_tga(const uint8_t* data, size_t length, int* width, int* height, std::string& error)
{
    std::vector<uint8_t> rgb;
    error.clear();
    if (data == nullptr || length < HEADER_SIZE) {
        error = "No image data in file\n";
        return rgb;
    }
    const int id_length = data[0];
    const int type = data[2];
    const unsigned map_length = get_u16(data + 5);
    const unsigned map_depth = data[7];
    const int w = static_cast<int>(get_u16(data + 12));
    const int h = static_cast<int>(get_u16(data + 14));
    const int depth = data[16];
    const int descriptor = data[17];
    if (type == 0) {
        error = "No image data in file\n";
        return rgb;
    }
    if (type != 2 && type != 10) {
        error = format_error("Unrecognized image format %d -- 16-, 24- or 32-bpp uncompressed or RLE file required\n", type);
        return rgb;
    }
    if (depth != 16 && depth != 24 && depth != 32) {
        error = format_error("File has %d bits per pixel -- 16-, 24-, or 32-bpp file required\n", depth);
        return rgb;
    }
    if (descriptor & 0xD0) {
        error = format_error("Unrecognized image descriptor %X\n", descriptor);
        return rgb;
    }
    const size_t bytes_per_pixel = static_cast<size_t>(depth) / 8;
    // Each colour-map entry takes whole bytes (a 15-bit entry two).
    const size_t start = HEADER_SIZE + id_length + static_cast<size_t>(map_length) * ((map_depth + 7) / 8);
    const size_t pixels = static_cast<size_t>(w) * h;
    const size_t available = length > start ? length - start : 0;
    // Every pixel needs its bytes in an uncompressed file; a run packet of header and one pixel
    // stands for at most 128 pixels.
    const size_t most = type == 2 ? available / bytes_per_pixel : available / (bytes_per_pixel + 1) * MAX_PACKET;
    if (pixels == 0 || pixels > most) {
        error = "Image data truncated\n";
        return rgb;
    }
    try {
        rgb.resize(pixels * 3);
    } catch (const std::bad_alloc&) {
        error = "Could not allocate output data block\n";
        return rgb;
    }
    const uint8_t* p = data + start;
    const uint8_t* end = data + length;
    size_t done = 0;
    if (type == 2) {
        for (; done < pixels; ++done, p += bytes_per_pixel)
            read_pixel(p, static_cast<int>(bytes_per_pixel), &rgb[done * 3]);
    } else {
        while (done < pixels) {
            if (p >= end) {
                break;
            }
            const int header = *p++;
            const size_t count = static_cast<size_t>(header & 0x7F) + 1;
            const size_t bytes = (header & 0x80) ? bytes_per_pixel : count * bytes_per_pixel;
            if (count > pixels - done || bytes > static_cast<size_t>(end - p))
                break;
            for (size_t i = 0; i < count; ++i) {
                read_pixel(p, static_cast<int>(bytes_per_pixel), &rgb[(done + i) * 3]);
                if (!(header & 0x80))
                    p += bytes_per_pixel;
            }
            if (header & 0x80)
                p += bytes_per_pixel;
            done += count;
        }
    }
    if (done < pixels) {
        error = "Image data truncated\n";
        rgb.clear();
        return rgb;
    }
    if (!(descriptor & 0x20)) {
        const size_t stride = static_cast<size_t>(w) * 3;
        for (int top = 0, bottom = h - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(rgb.begin() + top * stride, rgb.begin() + (top + 1) * stride, rgb.begin() + bottom * stride);
    }
    *width = w;
    *height = h;
    return rgb;
}
