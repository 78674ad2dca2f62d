// The Help menu: where the user guide is found and how it opens, and the about box's caption.
#include "shell/help_commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <regex>

#include "core/wait_until.h"
#include "platform/sys/app_folders.h"
#include "platform/sys/scoped_env.h"
#include "platform/ui/document_window.h"
#include "platform/ui/ui_app.h"
#include "shell/shell_flags.h"
#include "shell/shell_test_support.h"
#include "tree_paths.h"

namespace {

APP_FOLDERS folders_of(const std::string& program_folder, const std::string& data_folder)
{
    APP_FOLDERS f{};
    std::snprintf(f.AppExe, sizeof f.AppExe, "%s", program_folder.c_str());
    std::snprintf(f.COMDATA, sizeof f.COMDATA, "%s", data_folder.c_str());
    return f;
}

class HelpCommands : public ShellTest {
protected:
    void TearDown() override
    {
        app_folders = saved_folders;
        ShellTest::TearDown();
    }
    ScratchFolder dir;
    APP_FOLDERS saved_folders = app_folders;
};

}  // namespace

TEST_F(HelpCommands, UserGuideFromTheBuildFolderIsTheSourceTreesOne)
{
    // This test program runs from the build folder, as scripts/run starts varnex64; the guide ships
    // in the source tree's data/, and nothing copies it beside the program.
    const std::string data = shipped_data_folder("Varnex");
    const std::string program = std::filesystem::path(VARNEX64_PATH).parent_path().string() + "/";
    const std::string guide = user_guide_path(folders_of(program, data));
    EXPECT_EQ(guide, data + "readme.htm");
    EXPECT_TRUE(std::filesystem::exists(guide));
}

TEST_F(HelpCommands, UserGuideOfAnInstalledLayoutOrBesideTheProgram)
{
    const std::string bin = dir.path("usr/bin/");
    const std::string share = dir.path("usr/share/varnex/");
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(share);
    EXPECT_EQ(user_guide_path(folders_of(bin, share)), "");
    write_bytes(bin + "readme.htm", "<html></html>");
    EXPECT_EQ(user_guide_path(folders_of(bin, share)), bin + "readme.htm");
    write_bytes(share + "readme.htm", "<html></html>");
    EXPECT_EQ(user_guide_path(folders_of(bin, share)), share + "readme.htm");
    // A folder of that name is no guide.
    EXPECT_EQ(user_guide_path(folders_of(dir.path("none/"), dir.path(""))), "");
}

TEST_F(HelpCommands, WithoutADesktopOpenerTheGuideOpensInAWindowOfItsOwn)
{
    const std::string share = dir.path("share/");
    std::filesystem::create_directories(share);
    write_bytes(share + "readme.htm", "<html><head><title>Guide</title></head><body><h1>Getting started</h1></body></html>");
    app_folders = folders_of(dir.path("bin/"), share);
    ScopedEnv no_opener("PATH", dir.path("empty").c_str());

    open_readme();

    EXPECT_NE(std::strstr(ui_document_window_text(), "Getting started"), nullptr);
    EXPECT_STREQ(alert_text, "");

    // Neither folder holds the guide: the user is told where it was looked for.
    std::filesystem::remove(share + "readme.htm");
    open_readme();
    EXPECT_NE(std::strstr(status_text, "readme.htm is in neither"), nullptr) << status_text;
}

// An opener that cannot show the guide (no browser, no display) fails after it started.
TEST_F(HelpCommands, WhenTheDesktopOpenerFailsTheGuideOpensInAWindowOfItsOwn)
{
    const std::string share = dir.path("share/");
    std::filesystem::create_directories(share);
    write_bytes(share + "readme.htm", "<html><body><h1>Opened here</h1></body></html>");
    app_folders = folders_of(dir.path("bin/"), share);
    const std::string bin = dir.path("failing/");
    std::filesystem::create_directories(bin);
    write_bytes(bin + "xdg-open", "#!/bin/sh\nexit 3\n");
    std::filesystem::permissions(bin + "xdg-open", std::filesystem::perms(0755));
    ScopedEnv failing_opener("PATH", bin.c_str());

    open_readme();

    EXPECT_TRUE(wait_until([] {
        ui_run_pending_calls();
        return std::strstr(ui_document_window_text(), "Opened here") != nullptr;
    }));
    EXPECT_STREQ(alert_text, "");
}

// The guide window follows the guide's link to the script reference, whose Contents and in-page
// links lead to its headings; its title names the page shown, and Back, the button or Alt+Left,
// returns to the place and the page shown before.
TEST_F(HelpCommands, TheGuideWindowFollowsLinksToPagesAndHeadingsAndGoesBack)
{
    const std::string data = shipped_data_folder("Varnex");
    ASSERT_TRUE(ui_show_document(nullptr, (data + "readme.htm").c_str()));
    EXPECT_STREQ(ui_document_window_title(), "Varnex user guide");
    ASSERT_TRUE(ui_document_window_click("script reference"));
    EXPECT_STREQ(ui_document_window_title(), "Varnex script reference");
    EXPECT_STREQ(ui_document_window_top_line(), "Varnex script reference");

    bool by_key = false;
    for (const char* heading : {"Calling rules", "Acquisition parameters", "Examples"}) {
        ASSERT_TRUE(ui_document_window_click(heading)) << heading;
        EXPECT_STREQ(ui_document_window_top_line(), heading);
        ui_document_window_back(by_key);
        EXPECT_STREQ(ui_document_window_top_line(), "Varnex script reference") << heading << (by_key ? " by key" : "");
        by_key = !by_key;
    }
    // A link in the text: MeasurementSelectView's "view letters".
    ASSERT_TRUE(ui_document_window_click("view letters"));
    EXPECT_STREQ(ui_document_window_top_line(), "Calling rules");
    EXPECT_STREQ(ui_document_window_title(), "Varnex script reference");

    ui_document_window_back(false);
    ui_document_window_back(false);
    EXPECT_STREQ(ui_document_window_title(), "Varnex user guide");
    EXPECT_NE(std::strstr(ui_document_window_text(), "script reference"), nullptr);
}

TEST_F(HelpCommands, AboutBoxShowsThisBuildsVersionAndDate)
{
    const std::string caption = about_caption();
    std::smatch date;
    ASSERT_TRUE(std::regex_match(caption, date,
                                 std::regex(R"(Varnex V1\.730 \(x64\) of ([A-Z][a-z]{2} [0-9]{2} ([0-9]{4})) \(Brisvale 77300A Edition\))")))
        << caption;
    EXPECT_NE(date[1].str(), "Jan 24 2024");
    EXPECT_GE(std::stoi(date[2].str()), 2025);

    ShownMessage seen;
    answer_next(id_ok, &seen);
    show_about_box();
    EXPECT_EQ(seen.caption, caption);
}
