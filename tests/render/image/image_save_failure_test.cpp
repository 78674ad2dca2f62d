// A save that cannot complete returns 0 for every image kind and leaves the old file as it was.
#include "render/image_files.h"
#include "render/image/pcx_image.h"
#include "render/pane_drawing.h"

#include "render/image/image_test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using Writer = int (*)(const KWL_PANE&, const char*);

int save_png(const KWL_PANE& pane, const char* path) { return pane_save_png(pane, path) ? 1 : 0; }

struct Kind {
    const char* suffix;
    Writer write;
};
const Kind kinds[] = {
    {".png", save_png}, {".tga", pane_save_tga}, {".bmp", pane_save_bmp}, {".pcx", pane_save_pcx}, {".gif", pane_save_gif},
};

// Limits the size of files the process writes, so the first flush beyond it fails as on a full
// disk; the small image's bytes all wait in the stream's buffer until the close.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        small.rlim_cur = bytes;
        previous = std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }

private:
    rlimit saved{};
    void (*previous)(int) = nullptr;
};

}  // namespace

TEST(ImageSaveFailure, EveryKindReturnsZeroAndKeepsTheOldFile)
{
    auto window = kwl_window_new(16, 16);
    kwl_window_alloc_bitmap(*window);
    auto pane = pane_create(window.get(), 0, 0, 15, 15);
    pane_clear(*pane, 0xFF204060);
    ImageFolder folder;
    const std::vector<uint8_t> old_bytes = {'o', 'l', 'd'};

    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.suffix);
        const std::string target = folder.path(std::string("kept") + kind.suffix);
        {
            SCOPED_TRACE("the write fails at the close");
            put_file(target, old_bytes);
            int result;
            {
                FileSizeLimit limit(10);
                result = kind.write(*pane, target.c_str());
            }
            EXPECT_EQ(result, 0);
            EXPECT_EQ(file_bytes(target), old_bytes);
        }
        {
            SCOPED_TRACE("read-only target");
            put_file(target, old_bytes);
            chmod(target.c_str(), 0444);
            EXPECT_EQ(kind.write(*pane, target.c_str()), 0);
            EXPECT_EQ(file_bytes(target), old_bytes);
            chmod(target.c_str(), 0644);
        }
        {
            SCOPED_TRACE("missing folder");
            EXPECT_EQ(kind.write(*pane, folder.path(std::string("missing/new") + kind.suffix).c_str()), 0);
        }
        EXPECT_EQ(kind.write(*pane, target.c_str()), 1);
        EXPECT_NE(file_bytes(target), old_bytes);
    }
    // Nothing but the targets is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.folder), {}), 5);
}

TEST(ImageSaveFailure, PcxRowThatOutgrowsItsBufferFailsTheSave)
{
    // Alternating indices of 0xC0 and above take two bytes each: 8,191 pixels fit the 16,384-byte
    // row buffer, 8,193 do not.
    for (const int width : {8191, 8193}) {
        INDEXED_IMAGE image;
        image.width = width;
        image.height = 2;
        for (int i = 0; i < width * 2; ++i)
            image.indices.push_back(static_cast<uint8_t>(0xC0 + (i & 1)));
        EXPECT_EQ(encode_pcx(image).empty(), width > 8192) << width;
    }
}
