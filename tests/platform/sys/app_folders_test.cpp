#include "platform/sys/app_folders.h"

#include "platform/sys/scoped_env.h"
#include "tree_paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A fresh account: an empty home folder and no XDG variables; the current folder is restored.
class FreshAccount : public testing::Test {
protected:
    void SetUp() override
    {
        home = fs::temp_directory_path() / ("varnex-home-" + std::to_string(getpid()));
        fs::remove_all(home);
        fs::create_directories(home);
        initial = fs::current_path();
    }
    void TearDown() override
    {
        fs::current_path(initial);
        fs::remove_all(home);
    }

    APP_FOLDERS find(const fs::path& start)
    {
        fs::current_path(start);
        APP_FOLDERS block;
        find_app_folders(&block, "Corvane Design", "Varnex", false);
        return block;
    }

    fs::path home;
    fs::path initial;
    ScopedEnv home_env{"HOME", nullptr};
    ScopedEnv config_env{"XDG_CONFIG_HOME", nullptr};
    ScopedEnv data_env{"XDG_DATA_HOME", nullptr};
    ScopedEnv data_dirs_env{"XDG_DATA_DIRS", nullptr};
};

std::string with_slash(const fs::path& path) { return path.string() + "/"; }

}  // namespace

TEST_F(FreshAccount, SettingsFolderIsCreatedWithItsParents)
{
    setenv("HOME", home.c_str(), 1);
    const APP_FOLDERS block = find(home);
    EXPECT_EQ(std::string(block.VLDATA), with_slash(home / ".config"));
    EXPECT_EQ(std::string(block.LOCDATA), with_slash(home / ".config/varnex"));
    EXPECT_TRUE(fs::is_directory(block.LOCDATA));
    EXPECT_TRUE(std::ofstream(std::string(block.LOCDATA) + "varnex.ini").good());
    EXPECT_STREQ(block.maker, "Corvane Design");
    EXPECT_STREQ(block.product, "Varnex");
}

TEST_F(FreshAccount, EveryFolderEndsInASlash)
{
    setenv("HOME", home.c_str(), 1);
    const APP_FOLDERS block = find(home);
    const char* folders[] = {block.AppExe, block.DocsCWD, block.InitCWD, block.VLDATA, block.VCDATA,
                             block.VCDOCS, block.LOCDATA, block.COMDATA, block.COMDOCS, block.Desktop};
    for (const char* folder : folders) {
        ASSERT_GT(std::strlen(folder), 0u);
        EXPECT_EQ(folder[std::strlen(folder) - 1], '/') << folder;
    }
    EXPECT_EQ(std::string(block.AppExe), with_slash(fs::read_symlink("/proc/self/exe").parent_path()));
    EXPECT_EQ(std::string(block.Desktop), with_slash(home / "Desktop"));
}

TEST_F(FreshAccount, BuildRunReadsTheSourceTreesData)
{
    setenv("HOME", home.c_str(), 1);
    const APP_FOLDERS block = find(home);
    EXPECT_EQ(std::string(block.COMDATA), VARNEX_SOURCE_DIR "/data/");
    EXPECT_STREQ(block.COMDOCS, block.COMDATA);
    EXPECT_EQ(std::string(block.VCDATA), VARNEX_SOURCE_DIR "/");
}

TEST_F(FreshAccount, VarnexDataNamesTheShippedData)
{
    setenv("HOME", home.c_str(), 1);
    const ScopedEnv data{"VARNEX_DATA", (home / "copy" / "data").c_str()};
    const APP_FOLDERS block = find(home);
    EXPECT_EQ(std::string(block.COMDATA), with_slash(home / "copy" / "data"));
    EXPECT_STREQ(block.COMDOCS, block.COMDATA);
    EXPECT_EQ(std::string(block.VCDATA), with_slash(home / "copy"));
}

TEST_F(FreshAccount, WorkingFolderRule)
{
    setenv("HOME", home.c_str(), 1);
    fs::create_directories(home / ".config");
    fs::create_directories(home / "Docs");
    fs::create_directories(home / "Work");
    fs::create_directories(home / "Schreibtisch");
    std::ofstream(home / ".config/user-dirs.dirs") << "# written by a test\n"
                                                   << "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                                                   << "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n";
    const std::string docs = with_slash(home / "Docs");

    APP_FOLDERS block = find(home / "Work");
    EXPECT_EQ(std::string(block.DocsCWD), with_slash(home / "Work"));
    EXPECT_EQ(fs::current_path(), home / "Work");

    for (const fs::path& start : {home / "Schreibtisch", fs::path("/"), fs::path("/usr/share")}) {
        block = find(start);
        EXPECT_EQ(std::string(block.InitCWD), start == "/" ? "/" : with_slash(start));
        EXPECT_EQ(std::string(block.DocsCWD), docs) << start;
        EXPECT_EQ(fs::current_path(), home / "Docs") << start;
    }
}

TEST_F(FreshAccount, PrintsTheList)
{
    setenv("HOME", home.c_str(), 1);
    fs::current_path(home);
    testing::internal::CaptureStdout();
    APP_FOLDERS block;
    find_app_folders(&block, "Corvane Design", "Varnex", true);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string want = std::string("Desktop:  ") + block.Desktop + "\nVLDATA:   " + block.VLDATA +
                             "\nVCDATA:   " + block.VCDATA + "\nVCDOCS:   " + block.VCDOCS + "\nLOCDATA:  " +
                             block.LOCDATA + "\nCOMDATA:  " + block.COMDATA + "\nCOMDOCS:  " + block.COMDOCS +
                             "\nAppExe:   " + block.AppExe + "\nInitCWD:  " + block.InitCWD + "\nDocs/CWD: " +
                             block.DocsCWD + "\n";
    EXPECT_EQ(out, want);
}
