// The File*, Measurement* and Mask* functions: joined paths, text files written whole or not at
// all, existence tests, views, mask slots and results.
#include "script_test_support.h"

#include "platform/sys/file_ops.h"
#include "render/plot/plot_state.h"
#include "settings/settings.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>
#include <sys/stat.h>

namespace {

using FileFunctions = ScriptTest;

std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(FileFunctions, TextFilesAreJoinedWrittenWholeAndTested)
{
    SCRIPT_SLOT& slot = live_script();
    const std::string dir = folder.path("out");
    std::filesystem::create_directories(dir);
    const std::string js_dir = "'" + dir + "'";
    EXPECT_EQ(eval(slot, "FileSaveText(" + js_dir + ", 'a.txt', 'abc')"), dir + "/a.txt");
    EXPECT_EQ(contents(dir + "/a.txt"), "abc");
    EXPECT_EQ(eval(slot, "FileSaveText(" + js_dir + ", 'sub', 'b.txt', 'x\\ny')"), dir + "/sub/b.txt");
    EXPECT_EQ(contents(dir + "/sub/b.txt"), "x\ny");
    EXPECT_EQ(eval(slot, "FileExists(" + js_dir + ", 'sub', 'b.txt')"), "true");
    EXPECT_EQ(eval(slot, "FileExists(" + js_dir + ", 'c.txt')"), "false");
    EXPECT_EQ(eval(slot, "FileExists('" + dir + "/a.txt')"), "true");
    EXPECT_EQ(eval(slot, "FileSaveText(" + js_dir + ", 'missing/c.txt', 'abc')"),
              "throw: FileSaveText: Can't write to " + dir + "/missing/c.txt (does the folder exist?)");
    const std::string long_name(5000, 'n');
    EXPECT_EQ(eval(slot, "FileSaveText(" + js_dir + ", '" + long_name + "', 'abc')"),
              "throw: FileSaveText() failed -- path too long");
    EXPECT_EQ(eval(slot, "FileExists(" + js_dir + ", '" + long_name + "')"), "false");
    // A file that cannot be replaced keeps its old contents.
    ::chmod(dir.c_str(), 0500);
    if (::access((dir + "/probe").c_str(), F_OK) != 0 && ::geteuid() != 0) {
        EXPECT_EQ(eval(slot, "FileSaveText(" + js_dir + ", 'a.txt', 'new')").rfind("throw: ", 0), 0u);
        EXPECT_EQ(contents(dir + "/a.txt"), "abc");
    }
    ::chmod(dir.c_str(), 0700);
    EXPECT_EQ(eval(slot, "FileSave(" + js_dir + ", 'a.xyz')"), "throw: FileSave() failed -- unsupported file suffix");
    EXPECT_EQ(eval(slot, "FileSave(" + js_dir + ", 'plain')"),
              "throw: FileSave() failed -- disk full, file locked, or path not found");
    EXPECT_EQ(eval(slot, "FileSave(" + js_dir + ", 'a.vxm')"), "throw: No measurement is associated with this script instance");
}

TEST_F(FileFunctions, SelectingAViewDropsARectangleDragAndTellsTheZoom)
{
    SCRIPT_SLOT& slot = live_script();
    INI_measurement = 'p';
    plot_state.drag_mode = 4;
    plot_state.zoom_view = 'p';
    plot_state.view_changed = 0;
    EXPECT_EQ(eval(slot, "MeasurementSelectView('f')"), "p");
    EXPECT_EQ(INI_measurement, 'f');
    EXPECT_EQ(plot_state.drag_mode, 0);
    EXPECT_EQ(plot_state.view_changed, 1);

    plot_state.zoom_view = '0';   // no zoom: nothing to tell
    plot_state.view_changed = 0;
    plot_state.drag_mode = 1;     // a press, not a rectangle drag
    eval(slot, "MeasurementSelectView('a')");
    EXPECT_EQ(plot_state.view_changed, 0);
    EXPECT_EQ(plot_state.drag_mode, 1);
    plot_state.drag_mode = 0;
}

// Only the functions that write make the subfolder their file goes into; a path, folder or file
// name that is not a string is refused and makes nothing.
TEST_F(FileFunctions, OnlyWritersMakeFoldersAndPathsAreStrings)
{
    SCRIPT_SLOT& slot = live_script();
    const std::string dir = folder.path("out");
    std::filesystem::create_directories(dir);
    const std::string js_dir = "'" + dir + "'";
    EXPECT_EQ(eval(slot, "FileExists(" + js_dir + ", 'asked/deeper', 'a.txt')"), "false");
    EXPECT_EQ(eval(slot, "FileExists(" + js_dir + ", '../escaped', 'a.txt')"), "false");
    EXPECT_EQ(eval(slot, "FileLoad(" + js_dir + ", 'loaded', 'a.txt')"), "throw: FileLoad() failed -- unsupported file suffix");
    EXPECT_FALSE(std::filesystem::exists(dir + "/asked"));
    EXPECT_FALSE(std::filesystem::exists(folder.path("escaped")));
    EXPECT_FALSE(std::filesystem::exists(dir + "/loaded"));
    EXPECT_EQ(eval(slot, "FileSaveText(" + js_dir + ", 'written/deeper', 'a.txt', 'abc')"), dir + "/written/deeper/a.txt");
    EXPECT_EQ(contents(dir + "/written/deeper/a.txt"), "abc");

    const struct {
        const char* js;   // DIR stands for the folder
        const char* usage;
    } refused[] = {
        {"FileExists(undefined)", "Usage: FileExists(path [, [subdir,] filename)"},
        {"FileExists(undefined, 'a.txt')", "Usage: FileExists(path [, [subdir,] filename)"},
        {"FileExists(DIR, {}, 'a.txt')", "Usage: FileExists(path [, [subdir,] filename)"},
        {"FileExists(DIR, 7)", "Usage: FileExists(path [, [subdir,] filename)"},
        {"FileSaveText(DIR, {}, 'a.txt', 'abc')", "Usage: FileSaveText(path, [subdir,] filename, contents)"},
        {"FileSaveText(DIR, undefined, 'abc')", "Usage: FileSaveText(path, [subdir,] filename, contents)"},
        {"FileSaveText(null, 'a.txt', 'abc')", "Usage: FileSaveText(path, [subdir,] filename, contents)"},
        {"FileSave(DIR, {}, 'a.png')", "Usage: FileSave(path, [subdir,] filename)"},
        {"FileLoad(DIR, undefined)", "Usage: FileLoad(path, [subdir,] filename)"},
        {"FileExportASCIIData('T', DIR, [], 'a.txt')", "Usage: FileExportASCIIData(descriptor, path, [subdir,] filename)"},
        {"MaskLoadFile(undefined)", "Usage: MaskLoadFile(mask_filename)"},
        {"FileExecuteWait({})", "Usage: FileExecuteWait(path_to_file [,params])"},
    };
    for (const auto& c : refused) {
        std::string js = c.js;
        if (const size_t at = js.find("DIR"); at != std::string::npos)
            js.replace(at, 3, js_dir);
        EXPECT_EQ(eval(slot, js), std::string("throw: ") + c.usage) << js;
    }
    std::vector<std::string> made;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        made.push_back(entry.path().filename().string());
    EXPECT_EQ(made, std::vector<std::string>{"written"});
}

TEST_F(FileFunctions, ViewsMasksAndPlotCounts)
{
    SCRIPT_SLOT& slot = live_script();
    INI_measurement = 'a';
    EXPECT_EQ(eval(slot, "MeasurementSelectView('Phase')"), "a");
    EXPECT_EQ(eval(slot, "MeasurementView()"), "P");
    INI_selected_mask[0] = '\0';
    std::snprintf(INI_selected_mask_2, SETTING_TEXT_SIZE, "old");
    const struct {
        const char* js;
        const char* expected;
    } cases[] = {
        {"MaskSelect('Mine')", ""},
        {"MaskSelect()", "Mine"},
        {"MaskSelect('Other', 5)", ""},
        {"MaskSelect('Again', 4)", "Other"},
        {"MaskSelect('x', 6)", "throw: Usage: MaskSelect([mask_name [, mask_num]])"},
        {"MaskSelect('x', -1)", "throw: Usage: MaskSelect([mask_name [, mask_num]])"},
        {"MaskResultValid(0)", "throw: MaskResultValid(): No measurement is associated with this script instance"},
        {"FileNumLoadedPlots()", "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(eval(slot, c.js), c.expected) << c.js;
    EXPECT_STREQ(INI_selected_mask_2, "") << "a name without a number empties slots 1 to 4";
    EXPECT_STREQ(INI_selected_mask_4, "Again");
    SOURCE& plot = add_plot(0);
    add_plot(1, "", true);
    plot.mask_valid[4] = 1;
    plot.mask_margin[4] = 2.5;
    slot.bound_plot = &plot;
    EXPECT_EQ(eval(slot, "[MaskResultValid(4), MaskResultMargin(4), MaskResultValid()].join()"), "true,2.5,false");
    EXPECT_EQ(eval(slot, "MaskResultValid(5)"), "throw: Usage: MaskResultValid([mask_num])");
    EXPECT_EQ(eval(slot, "[FileNumLoadedPlots(), FileNumUnsavedPlots()].join()"), "2,1");
    INI_selected_mask_4[0] = '\0';
}

}  // namespace
