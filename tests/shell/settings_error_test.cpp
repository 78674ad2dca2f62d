// A settings line that the store refuses at start-up: reading goes on past it, and start-up prints
// the error on the console once and shows it to the user in exactly one box. A settings
// file that cannot be read, or saved, is named with its reason; where nobody may be there to
// answer (a script's start or end, a signal's end), no box waits.
#include "shell/startup.h"

#include "core/console_capture.h"
#include "core/reporting.h"
#include "platform/ui/dialog.h"
#include "platform/ui/ui_fixture.h"
#include "settings/settings.h"
#include "settings/settings_store.h"
#include "shell/shell_flags.h"
#include "file_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class SettingsErrorTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        std::memcpy(saved_locdata, app_folders.LOCDATA, sizeof saved_locdata);
        saved_max_fps = INI_max_FPS;
        dir = fs::temp_directory_path() / ("settings_error_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        std::snprintf(app_folders.LOCDATA, sizeof app_folders.LOCDATA, "%s/", dir.c_str());
        alert_text[0] = '\0';
    }
    void TearDown() override
    {
        std::memcpy(app_folders.LOCDATA, saved_locdata, sizeof saved_locdata);
        INI_max_FPS = saved_max_fps;
        app_settings.last_error[0] = '\0';
        acq_options_store = nullptr;
        fs::remove_all(dir);
        UiTest::TearDown();
    }

    fs::path dir;
    char saved_locdata[sizeof app_folders.LOCDATA] = {};
    double saved_max_fps = 0;
};

TEST_F(SettingsErrorTest, ARefusedLineIsPrintedAndShownOnceAndReadingGoesOn)
{
    std::ofstream(dir / "varnex.ini") << "\"INI_service_string\" " << std::string(KV_LINE_MAX, 'x') << "\n"
                                      << "\"INI_max_FPS\" 33\n";
    const std::string expected = "Line 1 of '" + (dir / "varnex.ini").string() + "' was skipped: it is longer than " +
                                 std::to_string(KV_LINE_MAX) + " characters";
    ConsoleCapture console;
    std::string error;
    EXPECT_TRUE(read_settings(error));
    EXPECT_EQ(error, expected);
    EXPECT_EQ(INI_max_FPS, 33) << "the line after the refused one is read";
    EXPECT_STREQ(alert_text, "") << "the store itself does not alert the user";

    ui_test_expect_modal([](ModalUnderTest& box) { box.press(id_ok); });
    report_settings_error(error, false);
    EXPECT_EQ(console.take(), expected + "\n");
    const auto shown = ui_test_messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Error");
    EXPECT_EQ(shown[0].text, expected);
}

// Each report of the settings files is said once on the console, whoever starts the program: a
// skipped line and a file beyond the bound, which the end keeps whole beside the new one.
TEST_F(SettingsErrorTest, EachReportOfTheSettingsFilesIsPrintedOnce)
{
    std::string text = "\"INI_service_string\" \x01\n";
    for (int i = 1; i <= KV_FILE_MAX_LINES; ++i)
        text += "\"Key" + std::to_string(i) + "\" " + std::to_string(i) + "\n";
    const std::string path = (dir / "varnex.ini").string();
    const std::string expected = "Line 1 of '" + path + "' was skipped: it holds control characters or a name that "
                                 "is not UTF-8: \"INI_service_string\" \\x01\n"
                                 "File '" + path + "' is larger than a settings file may be (10000 lines, 1 MiB): what "
                                 "follows line 10000 was not read; the next save keeps the whole file as '" + path +
                                 ".old' and writes a new one\n";
    for (const bool unattended : {false, true}) {
        SCOPED_TRACE(unattended ? "a start that runs a script" : "a start with the window");
        std::ofstream(dir / "varnex.ini") << text;
        fs::remove(dir / "varnex.ini.old");
        ui_test_reset();
        ui_test_arm();
        ConsoleCapture console;
        std::string error;
        EXPECT_TRUE(read_settings(error));
        if (!unattended)
            ui_test_expect_modal([](ModalUnderTest& box) { box.press(id_ok); });
        report_settings_error(error, unattended);
        const std::string said = console.take();
        EXPECT_EQ(said.substr(0, expected.size()), expected);
        for (const char* report : {"' was skipped: ", "' is larger than a settings file may be"})
            EXPECT_EQ(said.find(report, said.find(report) + 1), std::string::npos) << report << " twice in\n" << said;
    }
}

TEST_F(SettingsErrorTest, AFileReadWithoutErrorShowsNothing)
{
    std::ofstream(dir / "varnex.ini") << "\"INI_max_FPS\" 40\n";
    std::string error = "stale";
    EXPECT_TRUE(read_settings(error));
    EXPECT_EQ(error, "");
    report_settings_error(error, false);
    EXPECT_TRUE(ui_test_messages().empty());
}

// A settings file that cannot be read is named with its reason, whether the user is there to
// answer a box or a script runs the start, which the report must not hold: it goes to the console,
// the log and the status line instead. Nothing was read, so the start takes the defaults, as it
// does for a missing file.
TEST_F(SettingsErrorTest, ASettingsFileThatCannotBeReadIsNamedAndHoldsNoScriptedStart)
{
    fs::create_directory(dir / "varnex.ini");
    fs::create_directory(dir / "acqopts.ini");
    const std::string expected =
        "File '" + dir.string() + "/varnex.ini' could not be opened for reading: it is a folder\n"
        "File '" + dir.string() + "/acqopts.ini' could not be opened for reading: it is a folder";
    for (const bool unattended : {false, true}) {
        SCOPED_TRACE(unattended ? "a start that runs a script" : "a start with the window");
        ui_test_reset();
        ui_test_arm();
        alert_text[0] = '\0';
        std::string error;
        EXPECT_FALSE(read_settings(error));
        EXPECT_EQ(error, expected);
        if (!unattended)
            ui_test_expect_modal([](ModalUnderTest& box) { box.press(id_ok); });
        ConsoleCapture console;
        report_settings_error(error, unattended);
        const auto shown = ui_test_messages();
        if (unattended) {
            EXPECT_TRUE(shown.empty()) << shown[0].text;
            const std::string said = console.take();
            EXPECT_EQ(said.rfind(expected + "\n", 0), 0u) << said;
            EXPECT_EQ(alert_text, expected);
        } else {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].caption, "Error");
            EXPECT_EQ(shown[0].text, expected);
        }
    }
}

// A save at exit that fails (the settings folder cannot be made: a file stands in its way) is
// shown to the user, not only printed on the console.
TEST_F(SettingsErrorTest, ASettingsSaveThatFailsAtExitIsShown)
{
    std::ofstream(dir / "blocker") << "x";
    std::snprintf(app_folders.LOCDATA, sizeof app_folders.LOCDATA, "%s/blocker/settings/", dir.c_str());
    ConsoleCapture console;
    ui_test_expect_modal([](ModalUnderTest& box) { box.press(id_ok); });
    EXPECT_EQ(exit_application(), 1);
    const auto shown = ui_test_messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Error");
    EXPECT_NE(shown[0].text.find("could not be created"), std::string::npos) << shown[0].text;
}

// The same save at an end that nobody answers (SIGTERM, or a script's end): no box waits for an
// answer; the failure is printed with its reason, and the program ends with 1, or with the code
// that the script gave.
TEST_F(SettingsErrorTest, ASettingsSaveThatFailsAtAnUnaskedEndIsReportedWithoutABoxAndEndsWithOne)
{
    std::ofstream(dir / "blocker") << "x";
    std::snprintf(app_folders.LOCDATA, sizeof app_folders.LOCDATA, "%s/blocker/settings/", dir.c_str());
    struct CASE {
        const char* end;
        bool signal;
        int code_given;
        int code;
    };
    const CASE cases[] = {
        {"SIGTERM", true, 0, 1},
        {"a script's FileExitApplication(0)", false, 0, 1},
        {"a script's FileExitApplication(3)", false, 3, 3},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.end);
        end_unasked = c.signal;
        quit_requested = c.signal ? 0 : 1;
        exit_code = c.code_given;
        ConsoleCapture console;
        EXPECT_EQ(exit_application(), 1);
        end_unasked = false;
        quit_requested = 0;
        EXPECT_EQ(exit_code, c.code);
        exit_code = 0;
        EXPECT_TRUE(ui_test_messages().empty()) << ui_test_messages()[0].text;
        const std::string said = console.take();
        const size_t at = said.find("Couldn't save the settings in " + dir.string() + "/blocker/settings/: ");
        ASSERT_NE(at, std::string::npos) << said;
        EXPECT_NE(said.find("could not be created", at), std::string::npos) << said;
    }
}

// A folder in the settings file's place at the end: the save names the file and what is wrong, not
// a full disk, and the folder is left as it was.
TEST_F(SettingsErrorTest, ASaveOverAFolderNamesTheFileAndTheFolder)
{
    fs::create_directory(dir / "varnex.ini");
    ConsoleCapture console;
    ui_test_expect_modal([](ModalUnderTest& box) { box.press(id_ok); });
    EXPECT_EQ(exit_application(), 1);
    const auto shown = ui_test_messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "File '" + dir.string() + "/varnex.ini' could not be opened for writing: Is a directory");
    EXPECT_TRUE(fs::is_directory(dir / "varnex.ini"));
}

// A frame-rate cap of 0 asks for the shortest frame period: start-up reads it without a word,
// and the settings saved at exit keep it as it stands.
TEST_F(SettingsErrorTest, AFrameRateCapOfZeroGivesTheShortestFramePeriodAndIsKept)
{
    std::ofstream(dir / "varnex.ini") << "\"INI_max_FPS\" 0\n";
    ConsoleCapture console;
    std::string error;
    EXPECT_TRUE(read_settings(error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(INI_max_FPS, 0);
    EXPECT_EQ(frame_period_ms(INI_max_FPS), 5);
    quit_requested = true;
    EXPECT_EQ(exit_application(), 1);
    quit_requested = false;
    EXPECT_EQ(console.take(), "");
    EXPECT_TRUE(ui_test_messages().empty());
    EXPECT_NE(read_all(dir / "varnex.ini").find("\"INI_max_FPS\" 0\n"), std::string::npos);
}

}  // namespace
