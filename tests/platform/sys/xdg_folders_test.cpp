#include "platform/sys/xdg_folders.h"

#include "platform/sys/scoped_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(XdgFolders, VariablesAndTheirDefaults)
{
    ScopedEnv home("HOME", "/home/someone");
    ScopedEnv config("XDG_CONFIG_HOME", "relative/ignored");
    ScopedEnv data("XDG_DATA_HOME", "/data/home");
    ScopedEnv dirs("XDG_DATA_DIRS", "/opt/share:relative:/usr/share/");
    EXPECT_EQ(home_folder(), "/home/someone/");
    EXPECT_EQ(xdg_config_home(), "/home/someone/.config/");
    EXPECT_EQ(xdg_data_home(), "/data/home/");
    EXPECT_EQ(xdg_data_dirs(), (std::vector<std::string>{"/opt/share/", "/usr/share/"}));
    ScopedEnv no_dirs("XDG_DATA_DIRS", nullptr);
    EXPECT_EQ(xdg_data_dirs(), (std::vector<std::string>{"/usr/local/share/", "/usr/share/"}));
}

TEST(XdgFolders, UserDirsFromTheirFile)
{
    const fs::path config = fs::temp_directory_path() / ("varnex-xdg-" + std::to_string(getpid()));
    fs::create_directories(config);
    std::ofstream(config / "user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n"
                                             << "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n";
    ScopedEnv home("HOME", "/home/someone");
    ScopedEnv config_env("XDG_CONFIG_HOME", config.c_str());
    EXPECT_EQ(xdg_user_dir("DESKTOP", "Desktop"), "/home/someone/Bureau/");
    EXPECT_EQ(xdg_user_dir("DOCUMENTS", ""), "/srv/docs/");
    EXPECT_EQ(xdg_user_dir("MUSIC", "Music"), "/home/someone/Music/");
    fs::remove_all(config);
    EXPECT_EQ(xdg_user_dir("DOCUMENTS", ""), "/home/someone/");
}

TEST(XdgFolders, ProgramAndCurrentFolder)
{
    EXPECT_EQ(executable_path(), fs::read_symlink("/proc/self/exe").string());
    EXPECT_EQ(current_folder(), fs::current_path().string() + (fs::current_path() == "/" ? "" : "/"));
}
