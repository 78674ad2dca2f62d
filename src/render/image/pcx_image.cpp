#include "render/image/pcx_image.h"

#include <algorithm>

namespace {

constexpr int MAX_RUN = 63;
constexpr uint8_t WHITE_FROM = 252;

struct PCX_HEADER {
    int width = 0;
    int height = 0;
    size_t row_bytes = 0;   // bytes per line x planes
};

bool read_header(const uint8_t* data, size_t length, PCX_HEADER& header, std::string& error)
{
    if (data == nullptr || length < PCX_HEADER_SIZE) {
        error = "File too short for a PCX header";
        return false;
    }
    if (data[0] != 0x0A || data[1] != 5 || data[2] != 1 || data[3] != 8) {
        error = "Not an 8-bit run-length encoded PCX file";
        return false;
    }
    const unsigned xmin = get_u16(data + 4), ymin = get_u16(data + 6);
    const unsigned xmax = get_u16(data + 8), ymax = get_u16(data + 10);
    const unsigned planes = data[65];
    const unsigned bytes_per_line = get_u16(data + 66);
    if (xmin > xmax || ymin > ymax) {
        error = "Bad image extent in PCX header";
        return false;
    }
    header.width = static_cast<int>(xmax - xmin + 1);
    header.height = static_cast<int>(ymax - ymin + 1);
    header.row_bytes = static_cast<size_t>(bytes_per_line) * planes;
    if (planes == 0 || static_cast<unsigned>(header.width) > bytes_per_line || header.row_bytes > PCX_ROW_BUFFER) {
        error = "Bad line length in PCX header";
        return false;
    }
    return true;
}

}  // namespace

int pcx_encode_row(const uint8_t* row, int length, uint8_t* out)
{
    size_t used = 0;
    int x = 0;
    while (x < length) {
        int run = 1;
        while (x + run < length && run < MAX_RUN && row[x + run] == row[x])
            ++run;
        if (run >= 2 || row[x] >= 0xC0) {
            if (used + 2 > PCX_ROW_BUFFER)
                return -1;
            out[used++] = static_cast<uint8_t>(0xC0 + run);
        } else if (used + 1 > PCX_ROW_BUFFER) {
            return -1;
        }
        out[used++] = row[x];
        x += run;
    }
    return static_cast<int>(used);
}

std::vector<uint8_t> encode_pcx(const INDEXED_IMAGE& image)
{
    std::vector<uint8_t> out;
    const int w = image.width;
    const int h = image.height;
    if (w < 1 || h < 1 || w > 0xFFFF || h > 0xFFFF)
        return out;
    out = {0x0A, 5, 1, 8};
    put_u16(out, 0);
    put_u16(out, 0);
    put_u16(out, w - 1);
    put_u16(out, h - 1);
    put_u16(out, 0);
    put_u16(out, 0);
    for (int i = 0; i < 16; ++i) {
        out.push_back(image.palette[i].r);
        out.push_back(image.palette[i].g);
        out.push_back(image.palette[i].b);
    }
    out.push_back(0);
    out.push_back(1);
    put_u16(out, w);
    put_u16(out, 1);
    put_u16(out, 0);
    put_u16(out, 0);
    out.resize(PCX_HEADER_SIZE, 0);

    std::vector<uint8_t> encoded(PCX_ROW_BUFFER);
    for (int y = 0; y < h; ++y) {
        const int used = pcx_encode_row(&image.indices[static_cast<size_t>(y) * w], w, encoded.data());
        if (used < 0)
            return {};
        out.insert(out.end(), encoded.begin(), encoded.begin() + used);
    }
    out.push_back(0x0C);
    for (const PALETTE_COLOUR& c : image.palette) {
        const bool white = c.r >= WHITE_FROM && c.g >= WHITE_FROM && c.b >= WHITE_FROM;
        out.push_back(white ? 255 : c.r);
        out.push_back(white ? 255 : c.g);
        out.push_back(white ? 255 : c.b);
    }
    return out;
}

std::vector<uint8_t> decode_pcx(const uint8_t* data, size_t length, int* width, int* height, std::string& error)
{
    error.clear();
    PCX_HEADER header;
    if (!read_header(data, length, header, error))
        return {};
    const uint8_t* p = data + PCX_HEADER_SIZE;
    const uint8_t* end = data + length;
    std::vector<uint8_t> pixels;
    // Grown row by row, so a header that claims a huge image costs no more than its data.
    pixels.reserve(std::min(static_cast<size_t>(header.width) * header.height, (length - PCX_HEADER_SIZE) * 4));
    std::vector<uint8_t> row(header.row_bytes);
    for (int y = 0; y < header.height; ++y) {
        size_t filled = 0;
        while (filled < header.row_bytes) {
            if (p >= end) {
                error = "PCX image data truncated";
                return {};
            }
            uint8_t value = *p++;
            size_t count = 1;
            if (value >= 0xC0) {
                count = value & 0x3F;
                if (p >= end) {
                    error = "PCX image data truncated";
                    return {};
                }
                value = *p++;
            }
            count = std::min(count, header.row_bytes - filled);
            std::fill_n(row.begin() + filled, count, value);
            filled += count;
        }
        pixels.insert(pixels.end(), row.begin(), row.begin() + header.width);
    }
    *width = header.width;
    *height = header.height;
    return pixels;
}

std::vector<uint8_t> decode_pcx_palette(const uint8_t* data, size_t length, std::string& error)
{
    error.clear();
    PCX_HEADER header;
    if (!read_header(data, length, header, error))
        return {};
    if (length < PCX_HEADER_SIZE + PCX_PALETTE_SIZE) {
        error = "PCX file has no palette";
        return {};
    }
    return std::vector<uint8_t>(data + length - PCX_PALETTE_SIZE, data + length);
}
