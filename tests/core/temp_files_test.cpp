#include "core/temp_files.h"

#include "console_capture.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

TEST(TempFiles, NameIsReservedExclusivelyAndDeletedWithTheObject)
{
    std::string name;
    {
        TEMPFN temp(".png");
        ASSERT_TRUE(temp.is_valid());
        name = temp.name();
        EXPECT_EQ(name.rfind(temp.folder(), 0), 0u);
        EXPECT_EQ(fs::path(name).filename().string().rfind("TF", 0), 0u);
        EXPECT_EQ(fs::path(name).extension(), ".png");
        // The file exists from the start, as a regular file only its owner may use.
        struct stat st;
        ASSERT_EQ(lstat(name.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        write_file(name, "image");
    }
    EXPECT_FALSE(fs::exists(name));
}

TEST(TempFiles, LongSuffixIsCutAndKeptFilesStay)
{
    std::string name;
    {
        TEMPFN temp(".abcdefghijklmnopqrstuvwxyz", true);
        ASSERT_TRUE(temp.is_valid());
        name = temp.name();
        EXPECT_EQ(name.substr(name.size() - 15), ".abcdefghijklmn");
    }
    EXPECT_TRUE(fs::exists(name));
    fs::remove(name);
}

TEST(TempFiles, TwoObjectsNeverShareAName)
{
    TEMPFN a;
    TEMPFN b;
    ASSERT_TRUE(a.is_valid() && b.is_valid());
    EXPECT_STRNE(a.name(), b.name());
}

TEST(TempFiles, UnusableFolderLeavesTheObjectInvalid)
{
    const std::string saved = std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "";
    setenv("TMPDIR", "/nonexistent-varnex-folder", 1);
    testing::internal::CaptureStdout();
    {
        TEMPFN temp(".x");
        EXPECT_FALSE(temp.is_valid());
        EXPECT_STREQ(temp.name(), "");
    }
    const std::string out = testing::internal::GetCapturedStdout();
    saved.empty() ? unsetenv("TMPDIR") : setenv("TMPDIR", saved.c_str(), 1);
    EXPECT_NE(out.find("TEMPFN: GetTempFileName() failed, code 0x2\n"), std::string::npos);
}

TEST(TempFiles, TempFileCopiesItsStreamToTheTarget)
{
    const TempFolder scratch("varnex-temp-test");
    const fs::path target = scratch.path / "out.txt";
    std::string name;
    {
        TEMPFILE temp(".txt");
        ASSERT_TRUE(temp.is_valid());
        name = temp.name();
        std::fputs("first version\n", temp.stream());
        ASSERT_TRUE(temp.copy_to(target.c_str(), false));
        EXPECT_EQ(read_file(target), "first version\n");

        std::fputs("more\n", temp.stream());
        EXPECT_FALSE(temp.copy_to(target.c_str(), true));
        EXPECT_EQ(read_file(target), "first version\n");
        EXPECT_TRUE(temp.copy_to(target.c_str(), false));
        EXPECT_EQ(read_file(target), "first version\nmore\n");
    }
    EXPECT_FALSE(fs::exists(name));
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path), fs::directory_iterator()), 1);
}

TEST(TempFiles, FailedCopyLeavesTheTargetWhole)
{
    const TempFolder scratch("varnex-temp-test");
    const fs::path target = scratch.path / "settings.ini";
    write_file(target, "the old and valid content\n");
    TEMPFILE temp;
    ASSERT_TRUE(temp.is_valid());
    const std::string big(20000, 'x');
    std::fputs(big.c_str(), temp.stream());
    std::fflush(temp.stream());

    // A file-size limit makes the copy fail half way.
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    testing::internal::CaptureStdout();
    setrlimit(RLIMIT_FSIZE, &small);
    const bool copied = temp.copy_to(target.c_str(), false);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_FALSE(copied);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("TEMPFILE: copy to"), std::string::npos);
    EXPECT_EQ(read_file(target), "the old and valid content\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path), fs::directory_iterator()), 1);
}

TEST(TempFiles, ReportingObjectSendsMessagesToTheLevels)
{
    ConsoleCapture console;
    testing::internal::CaptureStdout();
    {
        VXTEMPFN temp(".dat");
        ASSERT_TRUE(temp.is_valid());
        temp.report(TEMPFN::LEVEL_WARNING, "disk nearly full  \n");
    }
    const std::string constructor_out = testing::internal::GetCapturedStdout();
    const std::string levels = console.take();
    EXPECT_NE(constructor_out.find("TEMPFN: name: "), std::string::npos);
    EXPECT_NE(levels.find("disk nearly full"), std::string::npos);
    EXPECT_EQ(levels.find("disk nearly full  "), std::string::npos);
}
