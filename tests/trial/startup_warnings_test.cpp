// The whole program started in this process from a varnex.ini that a hand edit spoiled: each of
// start-up's warnings reaches the console (and, once logging is on, the log), however close
// together they come; no window size in the file keeps the program from starting.
#include "core/console_capture.h"
#include "gui_waits.h"
#include "platform/sys/scoped_env.h"
#include "platform/ui/top_window.h"
#include "platform/ui/ui_app.h"
#include "render/layout/main_layout.h"
#include "render/window_layer.h"
#include "settings/settings_lists.h"
#include "settings/settings_store.h"
#include "shell/file_text.h"
#include "shell/shell_flags.h"
#include "shell/startup.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include <cstdio>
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

// What one start of the program from a varnex.ini showed.
struct STARTED {
    bool started = false;
    int code = -1;
    std::string printed;
    std::string logged;
    std::string placement;   // the main window's placement line once the program runs
    ui::ScreenRect placed;   // its normal rectangle
    int client_width = 0;
    int client_height = 0;
    bool has_surface = false;
};

// Starts the program with the settings file in a folder of its own and ends it as soon as it runs.
STARTED start_with(const std::string& ini)
{
    const fs::path folder = fs::temp_directory_path() / ("varnex_startwarn_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    for (const char* sub : {"config/varnex", "state", "data", "home", "work"})
        fs::create_directories(folder / sub);
    std::ofstream(folder / "config/varnex/varnex.ini") << ini;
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

    STARTED result;
    ConsoleCapture console;
    std::thread user([&] {
        result.started = wait_on_gui([&] {
            char line[256];
            kwl_get_window_placement_text(line, sizeof line);
            result.placement = line;
            ui::WindowPlacement placement;
            ui::get_placement(placement);
            result.placed = placement.normal;
            result.client_width = client_width;
            result.client_height = client_height;
            result.has_surface = frame_window && frame_window->surface;
            exit_code = 0;
            quit_requested = 1;
            return true;
        }, 120);
    });
    result.code = varnex_main({});
    user.join();
    result.printed = console.take();
    result.logged = read_all(folder / "log.txt");
    fs::current_path(cwd);
    fs::remove_all(folder);
    return result;
}

std::string placement_line(int left, int top, int right, int bottom, int show = 1)
{
    char line[128];
    std::snprintf(line, sizeof line, "0x0, %d, (0,0), (0,0), (%d,%d,%d,%d)", show, left, top, right, bottom);
    return line;
}

TEST(StartupWarnings, ABadNumberAndAnOffScreenPlacementAreBothReported)
{
    const STARTED run = start_with("\"INI_spot_time\" nan\n"
                                   "\"INI_window_placement\" 0x0, 1, (0,0), (0,0), (5000,40,5640,520)\n");
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.code, 0);
    EXPECT_NE(run.printed.find(BAD_NUMBER), std::string::npos) << run.printed;
    EXPECT_NE(run.printed.find(OFF_SCREEN), std::string::npos) << run.printed;
    // Logging switches on once the settings are read: the placement is reported after that.
    EXPECT_NE(run.logged.find(OFF_SCREEN), std::string::npos) << run.logged;
}

size_t count_of(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// An XDG_RUNTIME_DIR that other accounts may write is passed over for the program's locks, and the
// start says so once, on the console and in the log, naming it, why, and the folder used instead.
TEST(StartupWarnings, AnXdgRuntimeDirOpenToOthersIsPassedOverAndSaidOnce)
{
    const fs::path open = fs::temp_directory_path() / ("varnex_open_runtime_" + std::to_string(::getpid()));
    fs::create_directories(open);
    fs::permissions(open, fs::perms::all);
    const std::string notice = "XDG_RUNTIME_DIR " + open.string() +
                               " is not used for the program's locks: it is open to other accounts; they are kept in "
                               "/tmp/varnex-" + std::to_string(::getuid()) + "/ instead";
    STARTED run;
    {
        const ScopedEnv runtime("XDG_RUNTIME_DIR", open.c_str());
        run = start_with("");
    }
    fs::remove_all(open);
    ASSERT_TRUE(run.started);
    EXPECT_EQ(count_of(run.printed, notice), 1u) << run.printed;
    EXPECT_EQ(count_of(run.logged, notice), 1u) << run.logged;
}

// Sizes far beyond the screen start on the screen's free area; a window whose title bar would
// overlap the screen by a column starts where the default puts it. Either way with the warning.
TEST(StartupWarnings, AWindowSizeNoScreenShowsStillStartsOnTheScreen)
{
    ASSERT_TRUE(ui_startup());
    const QRect free_area = QGuiApplication::primaryScreen()->availableGeometry();
    const int right_edge = free_area.x() + free_area.width();
    const std::string reduced =
        placement_line(free_area.x(), free_area.y(), right_edge, free_area.y() + free_area.height());
    const std::string overlapping = placement_line(right_edge - 1, free_area.y() + 10, right_edge + 1400, free_area.y() + 700);
    const struct {
        std::string line;
        const char* warning;
    } cases[] = {
        {"0x0, 1, (0,0), (0,0), (0,0,100000,100000)", "is larger than its screen"},
        {"0x0, 1, (0,0), (0,0), (0,0,16777215,16777215)", "is larger than its screen"},
        {"0x0, 1, (0,0), (0,0), (0,0,2147483647,2147483647)", "is larger than its screen"},
        {overlapping, "lies off every screen; the default placement is used"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const STARTED run = start_with("\"INI_window_placement\" " + c.line + "\n");
        ASSERT_TRUE(run.started);
        EXPECT_EQ(run.code, 0);
        EXPECT_NE(run.printed.find("Window placement '" + c.line + "' " + c.warning), std::string::npos) << run.printed;
        ui::ScreenRect placed = run.placed;
        EXPECT_EQ(ui::fit_on_screens(placed), ui::ScreenFit::fits) << run.placement;
        EXPECT_LE(run.client_width, free_area.width());
        EXPECT_LE(run.client_height, free_area.height());
        EXPECT_TRUE(run.has_surface);
        if (c.line != overlapping) {
            EXPECT_EQ(run.placement, reduced);
        }
    }
}

// What the program saves of a window the user placed, sized or maximised comes back as it was, with
// no word about it.
TEST(StartupWarnings, APlacementTheProgramSavedComesBackAsItWas)
{
    ASSERT_TRUE(ui_startup());
    const QRect free_area = QGuiApplication::primaryScreen()->availableGeometry();
    const std::string lines[] = {
        "0x0, 1, (0,0), (0,0), (40,60,760,560)",
        "0x0, 3, (0,0), (0,0), (40,60,760,560)",
        placement_line(free_area.x(), free_area.y(), free_area.x() + free_area.width(),
                       free_area.y() + free_area.height()),
    };
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        const STARTED run = start_with("\"INI_window_placement\" " + line + "\n");
        ASSERT_TRUE(run.started);
        EXPECT_EQ(run.placement, line);
        EXPECT_EQ(run.printed.find("Window placement"), std::string::npos) << run.printed;
    }
}

// A window of a pixel or a few rows, from a hand-edited file, starts at the smallest size the
// program draws in, with a warning; what the program saves then comes back without one.
TEST(StartupWarnings, APlacementSmallerThanAUsableWindowStartsAtTheSmallestUsableSize)
{
    for (const std::string line : {"0x0, 1, (0,0), (0,0), (100,100,101,101)", "0x0, 1, (0,0), (0,0), (0,50,800,53)"}) {
        SCOPED_TRACE(line);
        const STARTED run = start_with("\"INI_window_placement\" " + line + "\n");
        ASSERT_TRUE(run.started);
        EXPECT_NE(run.printed.find("Window placement '" + line + "' is smaller than a usable window"),
                  std::string::npos)
            << run.printed;
        EXPECT_GE(run.placed.right - run.placed.left, MIN_CLIENT_WIDTH) << run.placement;
        EXPECT_GE(run.placed.bottom - run.placed.top, MIN_CLIENT_HEIGHT) << run.placement;
        ui::ScreenRect placed = run.placed;
        EXPECT_EQ(ui::fit_on_screens(placed), ui::ScreenFit::fits) << run.placement;

        const STARTED again = start_with("\"INI_window_placement\" " + run.placement + "\n");
        ASSERT_TRUE(again.started);
        EXPECT_EQ(again.placement, run.placement);
        EXPECT_EQ(again.printed.find("Window placement"), std::string::npos) << again.printed;
    }
}

// A maximised window whose restored size no screen shows starts maximised, as the user left it,
// without a word; its restored size is the screen's free area.
TEST(StartupWarnings, AMaximisedPlacementLargerThanItsScreenStartsMaximisedWithoutAWarning)
{
    ASSERT_TRUE(ui_startup());
    const QRect free_area = QGuiApplication::primaryScreen()->availableGeometry();
    const STARTED run = start_with("\"INI_window_placement\" 0x0, 3, (0,0), (0,0), (0,0,1600,1200)\n");
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.printed.find("Window placement"), std::string::npos) << run.printed;
    EXPECT_EQ(run.placement, placement_line(free_area.x(), free_area.y(), free_area.x() + free_area.width(),
                                            free_area.y() + free_area.height(), 3));
}

}  // namespace
