// The TGA, PCX and GIF readers on damaged files: every size, run and code is checked, so a bad
// file gives no image (or, for GIF, an image that ends early) and never a read or write outside
// the data; a FIFO or a folder gives no image at once. Also run under the address sanitizer.
#include "render/image/colour_quantizer.h"
#include "render/image/gif_model.h"
#include "render/image_files.h"
#include "render/image/pcx_image.h"
#include "render/image/tga_image.h"

#include "platform/sys/fifo_guard.h"
#include "platform/ui/ui_fixture.h"
#include "render/image/image_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <utility>

namespace {

PIXEL_IMAGE pattern(int width, int height)
{
    PIXEL_IMAGE image{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.argb.push_back(0xFF000000u | ((x / 4) * 0x300000u) | ((y / 3) * 0x000C00u) | ((x * y) & 0x38u));
    return image;
}

// An uncompressed 24-bit TGA stored bottom-up, with an image id and a colour map to skip.
std::vector<uint8_t> plain_tga(const PIXEL_IMAGE& image)
{
    std::vector<uint8_t> out = {3, 1, 2, 0, 0, 2, 0, 24, 0, 0, 0, 0};
    put_u16(out, image.width);
    put_u16(out, image.height);
    out.push_back(24);
    out.push_back(0);
    out.insert(out.end(), {'i', 'd', '!'});
    out.insert(out.end(), 6, 0x55);
    for (int y = image.height - 1; y >= 0; --y)
        for (int x = 0; x < image.width; ++x) {
            const uint32_t p = image.at(x, y);
            out.insert(out.end(), {blue_of(p), green_of(p), red_of(p)});
        }
    return out;
}

template <class Decode>
void mutate_and_decode(const std::vector<uint8_t>& good, unsigned seed, Decode decode)
{
    std::mt19937 random(seed);
    for (int round = 0; round < 4000; ++round) {
        std::vector<uint8_t> bad = good;
        const int kind = round % 4;
        if (kind == 0 || kind == 3) {
            const int changes = 1 + static_cast<int>(random() % 8);
            for (int i = 0; i < changes; ++i)
                bad[random() % bad.size()] = static_cast<uint8_t>(random());
        }
        if (kind == 1 || kind == 3)
            bad.resize(random() % bad.size());
        if (kind == 2)   // the header, where the sizes are
            for (int i = 0; i < 4; ++i)
                bad[random() % std::min<size_t>(bad.size(), 20)] = static_cast<uint8_t>(random());
        // The decoder sees exactly the damaged bytes, in a block of their own size.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[bad.size() + 1]);
        std::copy(bad.begin(), bad.end(), exact.get());
        decode(exact.get(), bad.size());
    }
}

}  // namespace

TEST(ImageReaderUnderDamage, TgaDecodesGoodFilesAndRefusesDamagedOnes)
{
    const PIXEL_IMAGE image = pattern(40, 30);
    const std::vector<uint8_t> rle = encode_tga(image);
    const std::vector<uint8_t> plain = plain_tga(image);
    std::string error;
    int w = 0, h = 0;
    for (const std::vector<uint8_t>* file : {&rle, &plain}) {
        const std::vector<uint8_t> rgb = decode_tga(file->data(), file->size(), &w, &h, error);
        ASSERT_EQ(error, "");
        ASSERT_EQ(w, 40);
        ASSERT_EQ(h, 30);
        ASSERT_EQ(rgb.size(), 40u * 30 * 3);
        const int mask = file == &rle ? 0xF8 : 0xFF;
        for (int i = 0; i < 40 * 30; ++i) {
            ASSERT_EQ(rgb[i * 3] & mask, red_of(image.argb[i]) & mask) << i;
            ASSERT_EQ(rgb[i * 3 + 2] & mask, blue_of(image.argb[i]) & mask) << i;
        }
    }
    {
        SCOPED_TRACE("a colour map of three 15-bit entries takes six bytes");
        std::vector<uint8_t> map15 = plain;
        map15[5] = 3;
        map15[7] = 15;
        EXPECT_EQ(decode_tga(map15.data(), map15.size(), &w, &h, error),
                  decode_tga(plain.data(), plain.size(), &w, &h, error));
    }
    struct Refusal {
        size_t offset;
        uint8_t value;
        const char* error;
    };
    const Refusal refusals[] = {
        {2, 0, "No image data in file\n"},
        {2, 9, "Unrecognized image format 9 -- 16-, 24- or 32-bpp uncompressed or RLE file required\n"},
        {16, 8, "File has 8 bits per pixel -- 16-, 24-, or 32-bpp file required\n"},
        {17, 0x30, "Unrecognized image descriptor 30\n"},
        {13, 0x7F, "Image data truncated\n"},   // a width the data cannot hold
    };
    for (const Refusal& r : refusals) {
        std::vector<uint8_t> bad = plain;
        bad[r.offset] = r.value;
        EXPECT_TRUE(decode_tga(bad.data(), bad.size(), &w, &h, error).empty());
        EXPECT_EQ(error, r.error);
    }
    EXPECT_TRUE(decode_tga(rle.data(), rle.size() - 1, &w, &h, error).empty());
    EXPECT_EQ(error, "Image data truncated\n");
    EXPECT_TRUE(decode_tga(rle.data(), 10, &w, &h, error).empty());

    for (const std::vector<uint8_t>* file : {&rle, &plain})
        mutate_and_decode(*file, 11, [](const uint8_t* data, size_t length) {
            int mw = -1, mh = -1;
            std::string e;
            const std::vector<uint8_t> rgb = decode_tga(data, length, &mw, &mh, e);
            EXPECT_TRUE(rgb.empty() == !e.empty());
            if (!rgb.empty()) {
                EXPECT_EQ(rgb.size(), static_cast<size_t>(mw) * mh * 3);
            }
        });
}

TEST(ImageReaderUnderDamage, PcxChecksExtentLineLengthAndPalette)
{
    const INDEXED_IMAGE reduced = quantize_image(pattern(41, 30));
    const std::vector<uint8_t> good = encode_pcx(reduced);
    std::string error;
    int w = 0, h = 0;
    EXPECT_EQ(decode_pcx(good.data(), good.size(), &w, &h, error), reduced.indices);
    EXPECT_EQ(w, 41);
    EXPECT_EQ(h, 30);
    EXPECT_EQ(decode_pcx_palette(good.data(), good.size(), error).size(), 768u);

    struct Damage {
        const char* what;
        size_t offset;
        std::vector<uint8_t> bytes;
    };
    const Damage damages[] = {
        {"xmin above xmax", 4, {0x40, 0x00}},
        {"ymin above ymax", 6, {0x40, 0x00}},
        {"width beyond the bytes per line", 66, {40, 0}},
        {"no planes", 65, {0}},
        {"a line longer than the row buffer", 66, {0x01, 0x41}},
        {"another version", 1, {3}},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        std::vector<uint8_t> bad = good;
        std::copy(d.bytes.begin(), d.bytes.end(), bad.begin() + d.offset);
        EXPECT_TRUE(decode_pcx(bad.data(), bad.size(), &w, &h, error).empty());
        EXPECT_NE(error, "");
    }
    // Rows that end before the image does; a palette that would overlap the header.
    EXPECT_TRUE(decode_pcx(good.data(), 200, &w, &h, error).empty());
    EXPECT_TRUE(decode_pcx_palette(good.data(), 128 + 700, error).empty());

    ImageFolder folder;
    put_file(folder.path("good.pcx"), good);
    EXPECT_NE(pcx_load(folder.path("good.pcx").c_str(), &w, &h), nullptr);
    EXPECT_NE(pcx_load_palette(folder.path("good.pcx").c_str()), nullptr);
    EXPECT_EQ(pcx_load(folder.path("none.pcx").c_str(), &w, &h), nullptr);

    mutate_and_decode(good, 12, [](const uint8_t* data, size_t length) {
        int mw = -1, mh = -1;
        std::string e;
        const std::vector<uint8_t> pixels = decode_pcx(data, length, &mw, &mh, e);
        if (!pixels.empty()) {
            EXPECT_EQ(pixels.size(), static_cast<size_t>(mw) * mh);
        }
        decode_pcx_palette(data, length, e);
    });
}

TEST(ImageReaderUnderDamage, GifEndsTheImageAtABadCodeOrTheDataEnd)
{
    const INDEXED_IMAGE reduced = quantize_image(pattern(64, 48));
    const std::vector<uint8_t> good = gif_encode(gif_model_of(reduced));
    ASSERT_EQ(gif_decode(good.data(), good.size())->blocks.at(0).pixels, reduced.indices);
    const size_t data_start = 13 + 768 + 10;   // the code size byte

    {
        SCOPED_TRACE("a code beyond the next free code");
        // The code after the clear code becomes 511 where the table ends at 258.
        std::vector<uint8_t> bad = good;
        bad[data_start + 2] = 0x00;
        bad[data_start + 3] = 0xFF;
        bad[data_start + 4] |= 0x03;
        const std::unique_ptr<GIF_MODEL> model = gif_decode(bad.data(), bad.size());
        ASSERT_NE(model, nullptr);
        ASSERT_EQ(model->blocks.size(), 1u);
        const std::vector<uint8_t>& pixels = model->blocks[0].pixels;
        EXPECT_EQ(pixels.size(), 64u * 48);
        EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](uint8_t p) { return p == 0; }));
    }
    {
        SCOPED_TRACE("data that ends early");
        const std::vector<uint8_t> cut(good.begin(), good.begin() + data_start + 40);
        const std::unique_ptr<GIF_MODEL> model = gif_decode(cut.data(), cut.size());
        ASSERT_NE(model, nullptr);
        ASSERT_EQ(model->blocks.size(), 1u);
        const std::vector<uint8_t>& pixels = model->blocks[0].pixels;
        EXPECT_TRUE(std::equal(pixels.begin(), pixels.begin() + 20, reduced.indices.begin()));
    }
    EXPECT_EQ(gif_decode(good.data() + 1, good.size() - 1), nullptr);
    std::vector<uint8_t> huge = good;
    huge[13 + 768 + 5] = huge[13 + 768 + 6] = huge[13 + 768 + 7] = huge[13 + 768 + 8] = 0xFF;
    EXPECT_EQ(gif_decode(huge.data(), huge.size()), nullptr);

    mutate_and_decode(good, 13, [](const uint8_t* data, size_t length) {
        const std::unique_ptr<GIF_MODEL> model = gif_decode(data, length);
        for (const GIF_BLOCK& b : model ? model->blocks : std::vector<GIF_BLOCK>{}) {
            if (b.separator == ',') {
                EXPECT_EQ(b.pixels.size(), static_cast<size_t>(b.width) * b.height);
            }
        }
    });
}

class TgaErrorBox : public UiTest {};

TEST_F(TgaErrorBox, ReasonShownCaptionedError)
{
    const std::vector<uint8_t> empty_image = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0};
    ShownMessage seen{};
    ui_test_expect_modal([&](ModalUnderTest& m) {
        seen = {m.title(), m.text(), m.style()};
        m.press(1);
    });
    int w = 0, h = 0;
    EXPECT_EQ(tga_decode(empty_image.data(), empty_image.size(), &w, &h), nullptr);
    EXPECT_EQ(seen.caption, "Error");
    EXPECT_EQ(seen.text, "No image data in file\n");
}

// A FIFO or a folder gives no image, at once: the readers never wait on a path that is not a
// regular file.
TEST(ImageReaderUnderDamage, AFifoOrAFolderGivesNoImageAtOnce)
{
    FifoGuard fifo("frame.pcx");
    int w = -1, h = -1;
    const std::pair<const char*, std::function<bool(const char*)>> readers[] = {
        {"PCX", [&](const char* path) { return pcx_load(path, &w, &h) != nullptr; }},
        {"PCX palette", [](const char* path) { return pcx_load_palette(path) != nullptr; }},
        {"GIF", [](const char* path) { return gif_load_file(path) != nullptr; }},
    };
    for (const auto& [name, read] : readers) {
        for (const auto& refused : fifo.refused_paths())
            EXPECT_TRUE(fifo.refuses_at_once([&] { return read(refused.first.c_str()); })) << name << ": " << refused.first;
    }
}
