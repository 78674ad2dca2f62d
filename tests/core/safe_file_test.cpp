#include "core/safe_file.h"

#include "shell/file_text.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// A file published as new takes its name only once written whole, and only while nothing bears
// that name; whatever bears it, a file or a link, stays as it was.
TEST(SafeFile, ANewFileNeverReplacesWhatBearsItsName)
{
    TempFolder folder("safe_file");
    const fs::path target = folder.path / "plot.vxm";
    SAFE_FILE out;
    ASSERT_TRUE(out.open(target.c_str()));
    std::fputs("points\n", out.stream());
    EXPECT_FALSE(fs::exists(target));
    ASSERT_TRUE(out.commit_new());
    EXPECT_EQ(read_all(target), "points\n");

    const fs::path elsewhere = folder.path / "elsewhere";
    fs::create_symlink(elsewhere, folder.path / "link.vxm");
    for (const fs::path& taken : {target, folder.path / "link.vxm"}) {
        SCOPED_TRACE(taken);
        ASSERT_TRUE(out.open(taken.c_str()));
        std::fputs("other\n", out.stream());
        errno = 0;
        EXPECT_FALSE(out.commit_new());
        EXPECT_EQ(errno, EEXIST);
    }
    EXPECT_EQ(read_all(target), "points\n");
    EXPECT_FALSE(fs::exists(elsewhere));
    // Nothing is left of the refused files.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path), {}), 2);
}

}  // namespace
