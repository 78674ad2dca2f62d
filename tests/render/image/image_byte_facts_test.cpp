// The writers' bytes at the places where the formats are easiest to get wrong, as one table.
#include "render/image/bmp_image.h"
#include "render/image/gif_model.h"
#include "render/image/pcx_image.h"
#include "render/image/tga_image.h"

#include "render/image/image_test_support.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes repeat(const Bytes& part, int times)
{
    Bytes out;
    for (int i = 0; i < times; ++i)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes slice(const Bytes& bytes, size_t offset, size_t count)
{
    if (offset > bytes.size())
        return {};
    return Bytes(bytes.begin() + offset, bytes.begin() + std::min(bytes.size(), offset + count));
}

// A row whose 16-bit TGA values all differ: pixel i has the 15-bit colour i.
PIXEL_IMAGE distinct_row(int width)
{
    PIXEL_IMAGE image{width, 1, {}};
    for (int i = 0; i < width; ++i)
        image.argb.push_back(0xFF000000u | (((i >> 10) & 31u) << 19) | (((i >> 5) & 31u) << 11) | ((i & 31u) << 3));
    return image;
}

Bytes raw_packet(int first, int count)
{
    Bytes out{static_cast<uint8_t>(count - 1)};
    for (int i = first; i < first + count; ++i) {
        out.push_back(static_cast<uint8_t>(i));
        out.push_back(static_cast<uint8_t>(i >> 8));
    }
    return out;
}

INDEXED_IMAGE indexed(int width, int height, std::initializer_list<PALETTE_COLOUR> colours)
{
    INDEXED_IMAGE image;
    image.width = width;
    image.height = height;
    int i = 0;
    for (const PALETTE_COLOUR& c : colours)
        image.palette[i++] = c;
    image.colours = i;
    image.indices.assign(static_cast<size_t>(width) * height, 0);
    return image;
}

Bytes encoded_row(const Bytes& row)
{
    Bytes out(PCX_ROW_BUFFER);
    const int used = pcx_encode_row(row.data(), static_cast<int>(row.size()), out.data());
    out.resize(used < 0 ? 0 : used);
    return out;
}

struct ByteFact {
    const char* fact;
    Bytes actual;
    Bytes expected;
};

}  // namespace

TEST(ImageByteFacts, WritersPutTheFormatsBytesInPlace)
{
    const Bytes tga_plain = encode_tga(filled_image(640, 400, 0xFF336699));
    const uint16_t plain16 = ((0x33 >> 3) << 10) | ((0x66 >> 3) << 5) | (0x99 >> 3);
    const Bytes run = {0xFF, static_cast<uint8_t>(plain16), static_cast<uint8_t>(plain16 >> 8)};
    const Bytes tga_header_640 = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x02, 0x90, 0x01, 16, 0x20};

    const Bytes tga_distinct = encode_tga(distinct_row(300));

    PIXEL_IMAGE bmp_image = filled_image(641, 3, 0xFF102030);
    bmp_image.argb[2 * 641] = 0xFFA0B0C0;   // bottom row, first pixel: the first one stored
    const Bytes bmp = encode_bmp(bmp_image);
    const uint32_t bmp_size = 58 + 1924 * 3;

    const Bytes pcx = encode_pcx(indexed(641, 2, {{10, 20, 30}}));
    const Bytes pcx_row = cat({repeat({0xFF, 0x00}, 10), {0xCB, 0x00}});

    const INDEXED_IMAGE pale = indexed(4, 4, {{1, 2, 3}, {253, 254, 255}, {250, 252, 255}, {248, 248, 248}});
    const Bytes pale_pcx = encode_pcx(pale);
    const Bytes pale_gif = gif_encode(gif_model_of(pale));

    const Bytes gif = gif_encode(gif_model_of(indexed(641, 3, {{0, 0, 0}})));
    const LzwStream lzw = lzw_stream_of(gif);

    const ByteFact facts[] = {
        {"TGA 640 x 400 of one colour: header, then five runs of 128 per row",
         tga_plain, cat({tga_header_640, repeat(run, 5 * 400)})},
        {"TGA row of distinct pixels: raw packets of 128, the last of the rest",
         slice(tga_distinct, 18, 1000), cat({raw_packet(0, 128), raw_packet(128, 128), raw_packet(256, 44)})},
        {"BMP 641 wide: file header with size 58 + 1924 x h and offset 58", slice(bmp, 0, 14),
         {'B', 'M', static_cast<uint8_t>(bmp_size), static_cast<uint8_t>(bmp_size >> 8), 0, 0, 0, 0, 0, 0, 58, 0, 0, 0}},
        {"BMP 641 wide: information header and four zero bytes", slice(bmp, 14, 44),
         {40, 0, 0, 0, 0x81, 0x02, 0, 0, 3, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 0x8C, 0x16, 0, 0,
          0x88, 0x0B, 0, 0, 0x88, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"BMP 641 wide: bottom row first, blue green red, one padding byte to 1924",
         cat({slice(bmp, 58, 6), slice(bmp, 58 + 1921, 5)}), {0xC0, 0xB0, 0xA0, 0x30, 0x20, 0x10, 0x20, 0x10, 0, 0x30, 0x20}},
        {"PCX 641 wide: xmax 640, ymax 1", slice(pcx, 0, 12), {0x0A, 5, 1, 8, 0, 0, 0, 0, 0x80, 0x02, 1, 0}},
        {"PCX 641 wide: one plane, 641 bytes per line, palette information 1", slice(pcx, 64, 6),
         {0, 1, 0x81, 0x02, 1, 0}},
        {"PCX 641 wide: a row of one index is ten runs of 63 and one of 11", slice(pcx, 128, 2 * pcx_row.size()),
         cat({pcx_row, pcx_row})},
        {"PCX: the palette marker after the rows", slice(pcx, 128 + 2 * pcx_row.size(), 1), {0x0C}},
        {"PCX: a lone 0xC5 is written C1 C5", encoded_row({0x05, 0xC5, 0x07}), {0x05, 0xC1, 0xC5, 0x07}},
        {"PCX: a byte below 0xC0 alone is itself, a pair is a run", encoded_row({0xBF, 0x11, 0x11}),
         {0xBF, 0xC2, 0x11}},
        {"PCX header map keeps (253, 254, 255)", slice(pale_pcx, 16 + 3, 6), {253, 254, 255, 250, 252, 255}},
        {"PCX trailing palette turns (253, 254, 255) white, keeps (250, 252, 255) and (248, 248, 248)",
         slice(pale_pcx, pale_pcx.size() - 768 + 3, 9), {255, 255, 255, 250, 252, 255, 248, 248, 248}},
        {"GIF table turns every colour of 248 or more white", slice(pale_gif, 13 + 3, 9),
         {255, 255, 255, 255, 255, 255, 255, 255, 255}},
        {"GIF header: signature, 641 x 3, 0xF7, background 0, aspect 0", slice(gif, 0, 13),
         {'G', 'I', 'F', '8', '7', 'a', 0x81, 0x02, 3, 0, 0xF7, 0, 0}},
        {"GIF image descriptor after 768 table bytes, code size 8", slice(gif, 13 + 768, 12),
         {0x2C, 0, 0, 0, 0, 0x81, 0x02, 3, 0, 0, 8, static_cast<uint8_t>(lzw.sub_blocks.at(0))}},
        {"GIF ends with the block terminator and ';'", slice(gif, gif.size() - 2, 2), {0x00, 0x3B}},
        {"GIF: the first LZW code is the clear code 256 in 9 bits",
         {static_cast<uint8_t>(lzw.codes.at(0).code - 256), static_cast<uint8_t>(lzw.codes.at(0).width)}, {0, 9}},
    };
    for (const ByteFact& f : facts) {
        SCOPED_TRACE(f.fact);
        EXPECT_EQ(f.actual, f.expected);
    }
    EXPECT_EQ(tga_distinct.size(), 18u + 3 + 600);   // nothing after the row
    EXPECT_EQ(bmp.size(), bmp_size);
}
