#include "platform/sys/file_ops.h"

#include "platform/sys/fifo_guard.h"
#include "platform/sys/scoped_env.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class Scratch : public testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("varnex-fileops-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }

    std::string read(const fs::path& path)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path root;
};

}  // namespace

TEST_F(Scratch, MakesFoldersWithTheirParents)
{
    EXPECT_EQ(make_folders((root / "a/b/c/").string()), 0);
    EXPECT_TRUE(fs::is_directory(root / "a/b/c"));
    EXPECT_EQ(make_folders((root / "a/b").string()), 0);
    std::ofstream(root / "file") << "x";
    EXPECT_EQ(make_folders((root / "file").string()), ENOTDIR);
    EXPECT_EQ(make_folders((root / "file/sub").string()), ENOTDIR);
    EXPECT_EQ(make_folders(""), ENOENT);
}

TEST_F(Scratch, UniqueFilesAreNewAndPrivate)
{
    std::string a, b;
    ASSERT_EQ(create_unique_file(root.string() + "/", "TF", ".png", a), 0);
    ASSERT_EQ(create_unique_file(root.string() + "/", "TF", ".png", b), 0);
    EXPECT_NE(a, b);
    struct stat st;
    ASSERT_EQ(lstat(a.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(create_unique_file((root / "missing/").string(), "TF", nullptr, a), 0);
}

TEST_F(Scratch, SafeCopyReplacesOrRefuses)
{
    std::ofstream(root / "source") << "new content";
    std::ofstream(root / "target") << "old";
    fs::permissions(root / "target", fs::perms(0640));
    EXPECT_EQ(copy_file_safely((root / "source").c_str(), (root / "target").c_str(), true), EEXIST);
    EXPECT_EQ(read(root / "target"), "old");
    EXPECT_EQ(copy_file_safely((root / "source").c_str(), (root / "target").c_str(), false), 0);
    EXPECT_EQ(read(root / "target"), "new content");
    EXPECT_EQ(fs::status(root / "target").permissions(), fs::perms(0640));
    EXPECT_EQ(copy_file_safely((root / "source").c_str(), (root / "fresh").c_str(), true), 0);
    EXPECT_EQ(read(root / "fresh"), "new content");
    EXPECT_EQ(copy_file_safely((root / "missing").c_str(), (root / "target").c_str(), false), ENOENT);
    EXPECT_EQ(read(root / "target"), "new content");
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 3);
}

TEST(FileOps, PathPieces)
{
    EXPECT_EQ(folder_of("/a/b/c.txt"), "/a/b/");
    EXPECT_EQ(folder_of("c.txt"), "");
    EXPECT_EQ(with_trailing_slash("/a"), "/a/");
    EXPECT_EQ(with_trailing_slash("/a/"), "/a/");
    EXPECT_EQ(with_trailing_slash(""), "");
    ScopedEnv tmp("TMPDIR", "/var/tmp");
    EXPECT_EQ(system_temp_folder(), "/var/tmp/");
    ScopedEnv relative("TMPDIR", "relative");
    EXPECT_EQ(system_temp_folder(), "/tmp/");
}

// A source that is not a regular file is refused unread, saying what it is; the target stays whole.
TEST_F(Scratch, SafeCopyRefusesAFifoOrAFolderAtOnce)
{
    FifoGuard fifo("table.txt");
    std::ofstream(root / "target") << "old";
    for (const auto& [path, what] : fifo.refused_paths()) {
        const char* refusal = nullptr;
        int error = 0;
        EXPECT_TRUE(fifo.returns_in_time(
            [&] { error = copy_file_safely(path.c_str(), (root / "target").c_str(), false, &refusal); }))
            << path;
        EXPECT_EQ(error, what == "it is a folder" ? EISDIR : EINVAL) << path;
        EXPECT_EQ(refusal != nullptr ? refusal : "", what);
        EXPECT_EQ(read(root / "target"), "old");
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 1);
}
