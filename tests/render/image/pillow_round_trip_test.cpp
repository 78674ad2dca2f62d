// Every image kind written from a drawn frame 641 pixels wide and from an image of known colours,
// then read back by an independent reader (Pillow) and compared pixel by pixel.
#include "render/image/colour_quantizer.h"
#include "render/image/gif_model.h"
#include "render/image/pcx_image.h"
#include "render/image/tga_image.h"
#include "render/image_files.h"
#include "render/pane_drawing.h"

#include "render/image/image_test_support.h"
#include "tree_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>

namespace {

constexpr char PYTHON[] = "/usr/bin/python3";

// Writes "<path>.rgb": "width height mode\n" and the RGB bytes; for palette images also
// "<path>.idx" with one index per pixel.
constexpr char READ_BACK[] = R"(import sys
from PIL import Image
for path in sys.argv[1:]:
    im = Image.open(path)
    im.load()
    with open(path + '.rgb', 'wb') as out:
        out.write(b'%d %d %s\n' % (im.width, im.height, im.mode.encode()))
        out.write(im.convert('RGB').tobytes())
    if im.mode == 'P':
        with open(path + '.idx', 'wb') as out:
            out.write(im.tobytes())
)";

struct ReadBack {
    int width = 0;
    int height = 0;
    std::string mode;
    std::vector<uint8_t> rgb;
};

ReadBack read_back(const std::string& path)
{
    ReadBack r;
    std::ifstream in(path + ".rgb", std::ios::binary);
    in >> r.width >> r.height >> r.mode;
    in.get();
    r.rgb.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return r;
}

// Runs Pillow over the files; false when it failed.
bool pillow_read(const ImageFolder& folder, const std::vector<std::string>& paths)
{
    const std::string script = folder.path("read_back.py");
    std::ofstream(script) << READ_BACK;
    std::string command = std::string(PYTHON) + " " + script;
    for (const std::string& p : paths)
        command += " '" + p + "'";
    return std::system(command.c_str()) == 0;
}

using PixelRule = std::function<uint32_t(size_t index, uint32_t original)>;

// Counts the pixels whose colour Pillow read differs from the expected one under the mask.
int mismatches(const ReadBack& r, const PIXEL_IMAGE& image, const PixelRule& expected, uint8_t mask)
{
    int bad = 0;
    for (size_t i = 0; i < image.argb.size(); ++i) {
        const uint32_t want = expected(i, image.argb[i]);
        const uint8_t* got = &r.rgb[i * 3];
        if (((got[0] ^ red_of(want)) & mask) || ((got[1] ^ green_of(want)) & mask) || ((got[2] ^ blue_of(want)) & mask))
            ++bad;
    }
    return bad;
}

uint32_t as_argb(const PALETTE_COLOUR& c) { return 0xFF000000u | (c.r << 16) | (c.g << 8) | c.b; }

PALETTE_COLOUR rounded_white(PALETTE_COLOUR c, int from)
{
    return c.r >= from && c.g >= from && c.b >= from ? PALETTE_COLOUR{255, 255, 255} : c;
}

class PillowRoundTrip : public testing::Test {
protected:
    void SetUp() override
    {
        window = kwl_window_new(641, 400);
        kwl_window_alloc_bitmap(*window);
        pane = pane_create(window.get(), 0, 0, 640, 399);
    }

    // A frame with what the renderer draws: gradients, antialiased lines and text.
    void draw_frame()
    {
        pane_clear(*pane, 0xFFFFFFFF);
        pane_fill_gradient(*pane, 0, 0, 640, 60, 0xFF203040, 0xFFC0D0E0);
        window->surface->set_antialias(true);
        for (int i = 0; i < 12; ++i)
            pane_draw_line(*pane, 10, 100 + i * 20, 630, 380 - i * 15, 0xFF000000u | (i * 0x153A7Bu));
        pane_draw_text(*pane, 20, 70, KWL_FONT{"Arial", 12, true}, "Allan deviation σ(τ)", 0xFF000080);
        pane_draw_rect(*pane, 5, 5, 635, 395, 0xFF808080);
    }

    // 256 blocks of known colours, components multiples of 8, some of them at 248.
    void draw_known_colours()
    {
        for (int k = 0; k < 256; ++k) {
            const uint32_t r = (k & 7) * 32 + (k & 1 ? 24 : 0), g = ((k >> 3) & 7) * 32, b = (k >> 6) * 64 + 56;
            const uint32_t colour = k >= 252 ? 0xFFF8F8F8u - (k - 252) * 0x080000u : 0xFF000000u | (std::min(r, 248u) << 16) | (g << 8) | b;
            pane_fill_rect(*pane, (k % 16) * 40, (k / 16) * 25, (k % 16) * 40 + 41, (k / 16) * 25 + 25, colour);
        }
    }

    std::unique_ptr<KWL_WINDOW> window;
    std::unique_ptr<KWL_PANE> pane;
    ImageFolder folder;
};

}  // namespace

TEST_F(PillowRoundTrip, EveryKindReadsBackAsWritten)
{
    for (int image_kind = 0; image_kind < 2; ++image_kind) {
        SCOPED_TRACE(image_kind == 0 ? "drawn frame" : "known colours");
        if (image_kind == 0)
            draw_frame();
        else
            draw_known_colours();
        const PIXEL_IMAGE image = pane_pixels(*pane);
        const INDEXED_IMAGE reduced = quantize_image(image);
        const size_t distinct = std::set<uint32_t>(image.argb.begin(), image.argb.end()).size();
        if (image_kind == 0) {
            EXPECT_GT(distinct, 256u);   // the quantiser has work to do
        } else {
            EXPECT_EQ(distinct, 256u);
            EXPECT_EQ(reduced.colours, 256);
        }

        const std::string base = folder.path(std::to_string(image_kind));
        ASSERT_TRUE(pane_save_png(*pane, (base + ".png").c_str()));
        ASSERT_EQ(pane_save_bmp(*pane, (base + ".bmp").c_str()), 1);
        ASSERT_EQ(pane_save_tga(*pane, (base + ".tga").c_str()), 1);
        ASSERT_EQ(pane_save_gif(*pane, (base + ".gif").c_str()), 1);
        ASSERT_EQ(pane_save_pcx(*pane, (base + ".pcx").c_str()), 1);
        ASSERT_TRUE(pillow_read(folder, {base + ".png", base + ".bmp", base + ".tga", base + ".gif", base + ".pcx"}));

        const PixelRule same = [](size_t, uint32_t original) { return original; };
        const auto quantised = [&](int white_from) -> PixelRule {
            return [&reduced, white_from](size_t i, uint32_t) {
                return as_argb(rounded_white(reduced.palette[reduced.indices[i]], white_from));
            };
        };
        struct Kind {
            const char* suffix;
            PixelRule expected;
            uint8_t mask;
        };
        const Kind kinds[] = {
            {".png", same, 0xFF},
            {".bmp", same, 0xFF},
            {".tga", same, 0xF8},
            {".gif", quantised(248), 0xFF},
            {".pcx", quantised(252), 0xFF},
        };
        for (const Kind& kind : kinds) {
            SCOPED_TRACE(kind.suffix);
            const ReadBack r = read_back(base + kind.suffix);
            ASSERT_EQ(r.width, 641);
            ASSERT_EQ(r.height, 400);
            ASSERT_EQ(r.rgb.size(), 641u * 400 * 3);
            EXPECT_EQ(mismatches(r, image, kind.expected, kind.mask), 0);
        }
        if (image_kind == 1) {
            // Few enough colours on the 8-step grid: the palette formats are exact too, with only
            // the white rounding of GIF (all three at 248 or more) applied.
            const PixelRule gif_exact = [](size_t, uint32_t p) {
                return as_argb(rounded_white({red_of(p), green_of(p), blue_of(p)}, 248));
            };
            EXPECT_EQ(mismatches(read_back(base + ".gif"), image, gif_exact, 0xFF), 0);
            EXPECT_EQ(mismatches(read_back(base + ".pcx"), image, same, 0xFF), 0);
        }
    }
}

// Files written by another program (the readers' fuzz seeds, made with Pillow) read by our
// readers give what Pillow reads: RGB for TGA, palette indices for PCX and GIF.
TEST(ForeignImages, OurReadersAgreeWithPillow)
{
    ImageFolder folder;
    const std::filesystem::path seeds = std::filesystem::path(VARNEX_SOURCE_DIR) / "tests/fuzz/corpus";
    std::vector<std::string> paths;
    for (const char* kind : {"tga_decode", "pcx_decode", "gif_decode"})
        for (const auto& entry : std::filesystem::directory_iterator(seeds / kind)) {
            const std::string copy = folder.path(entry.path().filename().string());
            std::filesystem::copy_file(entry.path(), copy);
            paths.push_back(copy);
        }
    ASSERT_GE(paths.size(), 9u);
    ASSERT_TRUE(pillow_read(folder, paths));
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const std::vector<uint8_t> bytes = file_bytes(path);
        const ReadBack theirs = read_back(path);
        int w = 0, h = 0;
        std::string error;
        if (path.ends_with(".tga")) {
            const std::vector<uint8_t> rgb = decode_tga(bytes.data(), bytes.size(), &w, &h, error);
            ASSERT_EQ(rgb.size(), theirs.rgb.size());
            EXPECT_EQ(w, theirs.width);
            const uint8_t mask = path.ends_with("16.tga") ? 0xF8 : 0xFF;
            for (size_t i = 0; i < rgb.size(); ++i)
                ASSERT_EQ(rgb[i] & mask, theirs.rgb[i] & mask) << i;
        } else {
            const std::vector<uint8_t> indices = file_bytes(path + ".idx");
            if (path.ends_with(".pcx")) {
                EXPECT_EQ(decode_pcx(bytes.data(), bytes.size(), &w, &h, error), indices);
                EXPECT_EQ(w, theirs.width);
            } else {
                const std::unique_ptr<GIF_MODEL> model = gif_decode(bytes.data(), bytes.size());
                ASSERT_NE(model, nullptr);
                const GIF_BLOCK* image = nullptr;
                for (const GIF_BLOCK& b : model->blocks)
                    if (b.separator == ',' && image == nullptr)
                        image = &b;
                ASSERT_NE(image, nullptr);
                EXPECT_EQ(image->pixels, indices);
                EXPECT_EQ(image->width, theirs.width);
            }
        }
    }
}
