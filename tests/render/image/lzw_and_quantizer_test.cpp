// The GIF writer's LZW code stream read code by code, the same files decoded by Pillow and by our
// reader, and the quantiser's edge cases.
#include "render/image/colour_quantizer.h"
#include "render/image/gif_model.h"

#include "render/image/image_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <set>

namespace {

GIF_MODEL gif_of_indices(int width, int height, std::vector<uint8_t> indices)
{
    INDEXED_IMAGE image;
    image.width = width;
    image.height = height;
    for (int i = 0; i < 256; ++i)
        image.palette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i / 2)};
    image.colours = 256;
    image.indices = std::move(indices);
    return gif_model_of(image);
}

// Pillow's palette indices of the file.
std::vector<uint8_t> pillow_indices(const ImageFolder& folder, const std::string& path)
{
    const std::string script = folder.path("indices.py");
    std::ofstream(script) << "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
                             "open(sys.argv[1] + '.idx', 'wb').write(im.tobytes())\n";
    if (std::system(("/usr/bin/python3 " + script + " '" + path + "'").c_str()) != 0)
        return {};
    return file_bytes(path + ".idx");
}

std::vector<uint8_t> random_indices(size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> indices(count);
    for (uint8_t& i : indices)
        i = static_cast<uint8_t>(random());
    return indices;
}

int count_code(const LzwStream& s, int code)
{
    int n = 0;
    for (const LzwCode& c : s.codes)
        n += c.code == code;
    return n;
}

}  // namespace

TEST(LzwStream, CodesAndWidthsAsAnyDecoderReadsThem)
{
    ImageFolder folder;
    struct Case {
        const char* name;
        int width;
        int height;
        std::vector<uint8_t> indices;
    };
    // A row length whose LZW data fills exactly one sub-block of 255 bytes.
    int full_block = 0;
    for (int n = 150; n < 400 && full_block == 0; ++n) {
        const LzwStream s = lzw_stream_of(gif_encode(gif_of_indices(n, 1, random_indices(n, 7))));
        if (s.sub_blocks == std::vector<int>{255})
            full_block = n;
    }
    ASSERT_GT(full_block, 0);
    const Case cases[] = {
        {"one colour", 2000, 2000, std::vector<uint8_t>(2000 * 2000, 0)},
        {"random 512 x 512", 512, 512, random_indices(512 * 512, 1)},
        {"exactly one full sub-block", full_block, 1, random_indices(full_block, 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> file = gif_encode(gif_of_indices(c.width, c.height, c.indices));
        const LzwStream s = lzw_stream_of(file);
        ASSERT_FALSE(s.codes.empty());
        EXPECT_EQ(s.code_size, 8);
        EXPECT_EQ(s.codes.front().code, 256);
        EXPECT_EQ(s.codes.front().width, 9);
        EXPECT_TRUE(s.ended);
        std::set<int> widths;
        int previous_width = 9;
        for (size_t i = 1; i < s.codes.size(); ++i) {
            widths.insert(s.codes[i].width);
            EXPECT_LE(s.codes[i].width, 12);
            // Widths only grow, except that the code after a clear is 9 bits again.
            if (s.codes[i - 1].code != 256) {
                EXPECT_GE(s.codes[i].width, previous_width);
            }
            previous_width = s.codes[i].width;
        }
        for (int i = 0; i + 1 < static_cast<int>(s.sub_blocks.size()); ++i) {
            EXPECT_EQ(s.sub_blocks[i], 255);
        }
        if (std::string(c.name) == "one colour") {
            EXPECT_EQ(widths, (std::set<int>{9, 10, 11, 12}));
            EXPECT_EQ(count_code(s, 256), 1);
        } else if (std::string(c.name) == "random 512 x 512") {
            EXPECT_GT(count_code(s, 256), 10);   // the table filled and was cleared again and again
            EXPECT_EQ(*widths.rbegin(), 12);
        } else {
            EXPECT_EQ(s.sub_blocks, std::vector<int>{255});
            EXPECT_EQ(file[file.size() - 2], 0);   // the terminator right after the full block
        }

        const std::string path = folder.path(std::string(c.name) + ".gif");
        put_file(path, file);
        EXPECT_EQ(pillow_indices(folder, path), c.indices);
        const std::unique_ptr<GIF_MODEL> ours = gif_decode(file.data(), file.size());
        ASSERT_NE(ours, nullptr);
        ASSERT_EQ(ours->blocks.size(), 1u);
        EXPECT_EQ(ours->blocks[0].pixels, c.indices);
    }
}

TEST(GifReader, InterlacedImagesAndExtensionsRoundTrip)
{
    GIF_MODEL model = gif_of_indices(37, 29, random_indices(37 * 29, 3));
    model.blocks[0].interlace = true;
    GIF_BLOCK comment;
    comment.separator = '!';
    comment.function_code = 0xFE;
    comment.sub_blocks = {{'h', 'i'}, std::vector<uint8_t>(255, 'x')};
    model.blocks.insert(model.blocks.begin(), comment);
    const std::vector<uint8_t> file = gif_encode(model);
    const std::unique_ptr<GIF_MODEL> back = gif_decode(file.data(), file.size());
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->blocks.size(), 2u);
    EXPECT_EQ(back->blocks[0].sub_blocks, comment.sub_blocks);
    EXPECT_EQ(back->blocks[1].pixels, model.blocks[1].pixels);
    EXPECT_EQ(back->global_colours, model.global_colours);
    const std::unique_ptr<GIF_MODEL> first = gif_decode(file.data(), file.size(), true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->blocks.size(), 2u);
}

TEST(ColourQuantizer, PaletteSizesAndLargeFrames)
{
    {
        SCOPED_TRACE("more than 256 colours");
        QUANTIZER q;
        for (int r = 0; r < 256; r += 8)
            for (int g = 0; g < 256; g += 32)
                for (int b = 0; b < 256; b += 64)
                    quantizer_add_pixel(q, r, g, b);
        PALETTE_COLOUR palette[256];
        EXPECT_EQ(quantizer_build_palette(q, palette, 256), 256);
    }
    {
        SCOPED_TRACE("one colour");
        QUANTIZER q;
        for (int i = 0; i < 1000; ++i)
            quantizer_add_pixel(q, 12, 34, 56);
        PALETTE_COLOUR palette[256];
        ASSERT_EQ(quantizer_build_palette(q, palette, 256), 1);
        EXPECT_EQ(palette[0], (PALETTE_COLOUR{12, 34, 56}));
    }
    {
        SCOPED_TRACE("9 million white pixels");
        QUANTIZER q;
        for (int i = 0; i < 9'000'000; ++i)
            quantizer_add_pixel(q, 255, 255, 255);
        quantizer_add_pixel(q, 0, 0, 0);
        PALETTE_COLOUR palette[256];
        ASSERT_EQ(quantizer_build_palette(q, palette, 256), 2);
        NEAREST_COLOUR_CACHE cache(palette, 2);
        EXPECT_EQ(palette[quantizer_nearest_index(cache, 255, 255, 255, 0)], (PALETTE_COLOUR{255, 255, 255}));
        EXPECT_EQ(palette[quantizer_nearest_index(cache, 0, 0, 0, 0)], (PALETTE_COLOUR{0, 0, 0}));
    }
    {
        SCOPED_TRACE("none wanted");
        QUANTIZER q;
        quantizer_add_pixel(q, 1, 2, 3);
        PALETTE_COLOUR palette[1];
        EXPECT_EQ(quantizer_build_palette(q, palette, 0), 0);
    }
}

TEST(ColourQuantizer, ColoursOfOneKeyShareTheirIndex)
{
    const PALETTE_COLOUR palette[] = {{0, 0, 0}, {16, 16, 16}, {20, 20, 20}};
    NEAREST_COLOUR_CACHE cache(palette, 3);
    // (17, 17, 17) is nearest to entry 1 and is looked up first; (23, 23, 23), nearer to entry 2,
    // has the same key and gets the same answer.
    EXPECT_EQ(quantizer_nearest_index(cache, 17, 17, 17, 0), 1);
    EXPECT_EQ(quantizer_nearest_index(cache, 23, 23, 23, 0), 1);
    // Equal distances go to the lower index.
    const PALETTE_COLOUR tie[] = {{10, 0, 0}, {30, 0, 0}};
    NEAREST_COLOUR_CACHE tie_cache(tie, 2);
    EXPECT_EQ(quantizer_nearest_index(tie_cache, 20, 0, 0, 0), 0);
}
