// The file-name dialogs: titles, default extensions by the chosen filter, the replace question,
// remembered folders and paths kept whole.
#include <gtest/gtest.h>

#include <cstring>

#include "core/console_capture.h"
#include "shell/file_dialogs.h"
#include "shell/plot_loading.h"
#include "shell/window_messages.h"
#include "shell/shell_test_support.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

// Answers the next chooser with the path, after showing the filter when one is given.
void choose_next(const std::string& path, int filter = -1, std::string* title = nullptr)
{
    ui_test_expect_modal([=](ModalUnderTest& m) {
        if (title)
            *title = m.title();
        if (filter >= 0) {
            EXPECT_TRUE(m.select_filter(filter));
        }
        EXPECT_TRUE(m.choose(path));
    });
}

class FileDialogs : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        INI_QY_headers = false;
        INI_save_directory[0] = INI_load_directory[0] = INI_import_directory[0] = '\0';
    }
};

TEST_F(FileDialogs, ANameCountsAsHavingAnExtensionUpToThreeLetters)
{
    EXPECT_TRUE(has_extension("a.csv"));
    EXPECT_TRUE(has_extension("a.c"));
    EXPECT_TRUE(has_extension("a."));
    EXPECT_FALSE(has_extension("data.json"));
    EXPECT_FALSE(has_extension("data"));
}

TEST_F(FileDialogs, ExportAddsTheFiltersExtensionAndAsksBeforeReplacing)
{
    ScratchFolder dir;
    std::string path;
    choose_next(dir.path("data.json"), 0);
    ASSERT_TRUE(choose_export_path(path, "Export phase data"));
    EXPECT_EQ(path, dir.path("data.json.csv"));
    EXPECT_EQ(std::string(INI_import_directory), dir.folder.string() + "/");

    choose_next(dir.path("data"), 3);
    ASSERT_TRUE(choose_export_path(path, "Export phase data"));
    EXPECT_EQ(path, dir.path("data.raw"));

    choose_next(dir.path("plain"), 4);   // "All files" adds nothing
    ASSERT_TRUE(choose_export_path(path, "Export phase data"));
    EXPECT_EQ(path, dir.path("plain"));

    INI_QY_headers = true;   // the text filter comes first
    choose_next(dir.path("headed"));
    ASSERT_TRUE(choose_export_path(path, "Export phase data"));
    EXPECT_EQ(path, dir.path("headed.txt"));

    write_bytes(dir.path("kept.csv"), "1,2\n");
    ShownMessage seen;
    choose_next(dir.path("kept.csv"), 0);
    answer_next(id_no, &seen);
    EXPECT_FALSE(choose_export_path(path, "Export phase data"));
    EXPECT_EQ(seen.caption, "Export phase data");
    EXPECT_EQ(seen.text, dir.path("kept.csv") + " already exists.\nDo you want to replace it?");
    choose_next(dir.path("kept.csv"), 0);
    answer_next(id_yes);
    ASSERT_TRUE(choose_export_path(path, "Export phase data"));
    EXPECT_EQ(path, dir.path("kept.csv"));
}

TEST_F(FileDialogs, SaveRemembersTheFolderOfMeasurementsOnly)
{
    ScratchFolder dir;
    std::string path = "plot";
    std::string title;
    choose_next(dir.path("graph"), 1, &title);
    ASSERT_TRUE(choose_save_path(path));
    EXPECT_EQ(title, "Save");
    EXPECT_EQ(path, dir.path("graph.png"));
    EXPECT_STREQ(INI_save_directory, "");

    choose_next(dir.path("run.VXM"), 2);   // a known suffix is kept whatever the filter
    ASSERT_TRUE(choose_save_path(path));
    EXPECT_EQ(path, dir.path("run.VXM"));
    EXPECT_EQ(std::string(INI_save_directory), dir.folder.string() + "/");
    EXPECT_EQ(std::string(INI_load_directory), dir.folder.string() + "/");

    ui_test_expect_modal([](ModalUnderTest& m) { m.cancel(); });
    EXPECT_FALSE(choose_save_path(path));
}

TEST_F(FileDialogs, LongPathsAreKeptWhole)
{
    const std::string folder = "/tmp/" + std::string(280, 'f') + "/";
    std::string path;
    choose_next(folder + "run.vxm");
    ASSERT_TRUE(choose_save_path(path));
    EXPECT_EQ(path, folder + "run.vxm");
    EXPECT_EQ(std::string(INI_save_directory), folder);
    choose_next(folder + "noise.pnp");
    ASSERT_TRUE(choose_import_path(path, "Import data from file"));
    EXPECT_EQ(path, folder + "noise.pnp");
}

// The l key's dialog loads each chosen measurement into a slot of its own; a single name gets
// ".vxm"; the folder is remembered.
TEST_F(FileDialogs, LoadDialogLoadsEveryChosenMeasurement)
{
    ScratchFolder dir;
    for (const char* name : {"a.vxm", "b.VXM", "c.vxm"})
        write_bytes(dir.path(name), "TIC 3 1\n1\n2\n3\n");
    std::string title;
    ui_test_expect_modal([&](ModalUnderTest& m) {
        title = m.title();
        EXPECT_FALSE(m.select_filter(1));   // one filter only
        EXPECT_TRUE(m.choose(dir.path("a")));
    });
    character_command(U'l', 0);
    EXPECT_EQ(title, "Load Time/Frequency Data File");
    EXPECT_EQ(std::string(sources[0].path), dir.path("a.vxm"));
    EXPECT_EQ(std::string(INI_load_directory), dir.folder.string() + "/");

    ui_test_expect_modal([&](ModalUnderTest& m) { EXPECT_TRUE(m.choose_files({dir.path("b.VXM"), dir.path("c.vxm")})); });
    ASSERT_TRUE(load_vxm_dialog());
    EXPECT_EQ(std::string(sources[1].path), dir.path("b.VXM"));
    EXPECT_EQ(std::string(sources[2].path), dir.path("c.vxm"));
    for (int i = 0; i < 3; ++i) {
        wait_for_worker(sources[i]);
        EXPECT_EQ(sources[i].state, STATE_COMPLETE) << i;
        EXPECT_EQ(sources[i].P[0]->count, 3) << i;
    }
    EXPECT_EQ(order(), (std::vector<int>{0, 1, 2}));

    ui_test_expect_modal([](ModalUnderTest& m) { m.cancel(); });
    EXPECT_FALSE(load_vxm_dialog());
    EXPECT_EQ(count_loaded_sources(), 3);
}

// Files opened together, on the command line or chosen together in the load dialog, each have
// their say: the warnings of a file cut short and of an empty one both reach the console and the
// log, and the status line keeps a warning rather than the good file's "Loaded".
TEST_F(FileDialogs, FilesOpenedAtOnceEachReportTheirWarning)
{
    ScratchFolder dir;
    const std::vector<std::string> files = {dir.path("good.vxm"), dir.path("cut.vxm"), dir.path("empty.vxm")};
    write_bytes(files[0], "TIC 3 1\n1\n2\n3\n");
    write_bytes(files[1], "TIC 5 1\n1\n2\n");
    write_bytes(files[2], "");
    const std::string cut_warning = "File " + files[1] + " ends early: 2 of 5 phase samples read";
    const std::string empty_warning = "No data acquired in file " + files[2];
    const std::string saved_log = log_path();
    const std::string log_file = dir.path("log.txt");
    ASSERT_TRUE(set_log_path(log_file.c_str()));
    set_logging(true);

    struct WAY {
        const char* name;
        std::function<void()> open;
    };
    const WAY ways[] = {
        {"command line",
         [&] {
             std::string autorun;
             load_command_line(files, autorun);
         }},
        {"load dialog",
         [&] {
             ui_test_expect_modal([&](ModalUnderTest& m) { EXPECT_TRUE(m.choose_files(files)); });
             EXPECT_TRUE(load_vxm_dialog());
         }},
    };
    for (const WAY& way : ways) {
        SCOPED_TRACE(way.name);
        std::filesystem::remove(log_file);
        ConsoleCapture console;
        way.open();
        for (SOURCE& s : sources)
            wait_for_worker(s);
        const std::string out = console.take();
        std::stringstream log;
        log << std::ifstream(log_file).rdbuf();
        for (const std::string& warning : {cut_warning, empty_warning}) {
            EXPECT_NE(out.find(warning + "\n"), std::string::npos) << out;
            EXPECT_NE(log.str().find(warning + "\n"), std::string::npos) << log.str();
        }
        EXPECT_TRUE(status_text == cut_warning || status_text == empty_warning) << status_text;
        EXPECT_STREQ(alert_text, status_text);
        empty_slots();
    }
    set_logging(false);
    set_log_path(saved_log.c_str());
}

TEST_F(FileDialogs, LoadDialogRefusesTooManyFilesAndFullSlots)
{
    ScratchFolder dir;
    std::vector<std::string> many;
    for (int i = 0; i < 30; ++i)
        many.push_back(dir.path(std::string(90, 'm') + std::to_string(i) + ".vxm"));
    ShownMessage seen;
    ui_test_expect_modal([&](ModalUnderTest& m) { EXPECT_TRUE(m.choose_files(many)); });
    answer_next(id_ok, &seen);
    EXPECT_FALSE(load_vxm_dialog());
    EXPECT_EQ(seen.caption, "Error");
    EXPECT_EQ(seen.text, "Too many files selected!");
    EXPECT_EQ(count_loaded_sources(), 0);
    EXPECT_STREQ(INI_load_directory, "");

    for (int i = 0; i < MAX_SOURCES; ++i)
        add_plot(i);
    EXPECT_FALSE(load_vxm_dialog());   // no chooser is shown
    EXPECT_TRUE(ui_test_unexpected_modals().empty());
}

TEST_F(FileDialogs, ScriptsGetTheirExtensionAndAskBeforeOverwriting)
{
    ScratchFolder dir;
    write_bytes(dir.path("old.js"), "1;\n");
    std::string path;
    choose_next(dir.path("new"), 0);
    ASSERT_TRUE(choose_script_save_path(nullptr, path, "Save script"));
    EXPECT_EQ(path, dir.path("new.js"));
    ShownMessage seen;
    choose_next(dir.path("old"), 0);
    answer_next(id_no, &seen);
    EXPECT_FALSE(choose_script_save_path(nullptr, path, "Save script"));
    EXPECT_EQ(seen.text, dir.path("old.js") + " already exists.\nDo you want to overwrite it?");
}

}  // namespace
