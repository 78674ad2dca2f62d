// The whole program started in this process from a varnex.ini that a hand edit spoiled twice:
// each of start-up's warnings reaches the console (and, once logging is on, the log), however
// close together they come.
#include "core/console_capture.h"
#include "gui_waits.h"
#include "settings/settings_lists.h"
#include "settings/settings_store.h"
#include "shell/file_text.h"
#include "shell/shell_flags.h"
#include "shell/startup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* BAD_NUMBER = "Unusable values in varnex.ini replaced: INI_spot_time 'nan' -> 10";
constexpr const char* OFF_SCREEN =
    "Window placement '0x0, 1, (0,0), (0,0), (5000,40,5640,520)' lies off every screen; the default placement is used";

TEST(StartupWarnings, ABadNumberAndAnOffScreenPlacementAreBothReported)
{
    const fs::path folder = fs::temp_directory_path() / ("varnex_startwarn_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    for (const char* sub : {"config/varnex", "state", "data", "home", "work"})
        fs::create_directories(folder / sub);
    std::ofstream(folder / "config/varnex/varnex.ini") << "\"INI_spot_time\" nan\n"
                                                         "\"INI_window_placement\" 0x0, 1, (0,0), (0,0), (5000,40,5640,520)\n";
    for (const auto& [name, value] : {std::pair<const char*, fs::path>{"HOME", folder / "home"},
                                      {"XDG_CONFIG_HOME", folder / "config"},
                                      {"XDG_STATE_HOME", folder / "state"},
                                      {"XDG_DATA_HOME", folder / "data"},
                                      {"VARNEX_LOG", folder / "log.txt"}})
        ::setenv(name, value.c_str(), 1);
    const fs::path cwd = fs::current_path();
    fs::current_path(folder / "work");
    // No plots that an earlier run of this process left listed.
    replace_settings_list(PLOT_PATH_KEY, {});

    ConsoleCapture console;
    bool started = false;
    std::thread user([&] {
        started = wait_on_gui([] {
            exit_code = 0;
            quit_requested = 1;
            return true;
        }, 120);
    });
    const int code = varnex_main({});
    user.join();
    const std::string printed = console.take();
    const std::string logged = read_all(folder / "log.txt");
    fs::current_path(cwd);
    fs::remove_all(folder);

    ASSERT_TRUE(started);
    EXPECT_EQ(code, 0);
    EXPECT_NE(printed.find(BAD_NUMBER), std::string::npos) << printed;
    EXPECT_NE(printed.find(OFF_SCREEN), std::string::npos) << printed;
    // Logging switches on once the settings are read: the placement is reported after that.
    EXPECT_NE(logged.find(OFF_SCREEN), std::string::npos) << logged;
}

}  // namespace
