// The exit request in the running process: the settings are saved, unless Shift is held,
// which leaves the settings file as it was, byte for byte.
#include "shell/startup.h"

#include "model/host/temp_files.h"
#include "platform/ui/top_window.h"
#include "platform/ui/ui_app.h"
#include "platform/ui/virtual_keys.h"
#include "settings/settings.h"
#include "shell/shell_flags.h"

#include "file_text.h"
#include "shell_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class ExitRequestTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        dir = fs::temp_directory_path() / ("exit_request_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        std::snprintf(app_folders.LOCDATA, sizeof app_folders.LOCDATA, "%s/", dir.c_str());
        std::ofstream(dir / "varnex.ini", std::ios::binary) << "; kept as it is\r\n\"INI_max_FPS\" 33\r\n";
        quit_requested = true;   // no unsaved-data question
    }
    void TearDown() override
    {
        ui::set_key_state_source(nullptr);
        quit_requested = false;
        INI_delete_attrs = 0;
        fs::remove_all(dir);
        UiTest::TearDown();
    }
    fs::path dir;
};

TEST_F(ExitRequestTest, ShiftHeldLeavesTheSettingsFileByteIdentical)
{
    const std::string before = read_all(dir / "varnex.ini");
    ui::set_key_state_source([](int key) { return key == vk::shift; });
    EXPECT_EQ(exit_application(), 1);
    EXPECT_EQ(read_all(dir / "varnex.ini"), before);
}

TEST_F(ExitRequestTest, WithoutShiftTheSettingsAreSaved)
{
    ui::set_key_state_source([](int) { return false; });
    INI_max_FPS = 42;
    EXPECT_EQ(exit_application(), 1);
    const std::string saved = read_all(dir / "varnex.ini");
    EXPECT_NE(saved.find("\"INI_max_FPS\" 42"), std::string::npos) << saved;
}

TEST_F(ExitRequestTest, TheResetQuestionDeletesEverySettingsFileOnlyOnYes)
{
    ui::set_key_state_source([](int) { return false; });
    std::ofstream(dir / "acqopts.ini") << "\"Bins\" 29\n";
    std::ofstream(dir / "Plugin.INI") << "x\n";
    std::ofstream(dir / "masks.txt") << "kept\n";
    INI_delete_attrs = 1;

    ShownMessage seen;
    answer_next(id_no, &seen);
    EXPECT_EQ(exit_application(), 1);
    EXPECT_EQ(seen.caption, "Exiting from Varnex");
    EXPECT_TRUE(fs::exists(dir / "varnex.ini"));
    EXPECT_TRUE(fs::exists(dir / "Plugin.INI"));

    answer_next(id_yes);
    EXPECT_EQ(exit_application(), 1);
    for (const char* name : {"varnex.ini", "acqopts.ini", "Plugin.INI"})
        EXPECT_FALSE(fs::exists(dir / name)) << name;
    EXPECT_TRUE(fs::exists(dir / "masks.txt"));
}

}  // namespace

TEST_F(ExitRequestTest, TheHostsTemporaryFilesAreDeletedUnlessShiftIsHeld)
{
    const VXTEMPFN* kept = VX_tempfile_name(".txt");
    ASSERT_NE(kept, nullptr);
    const std::string kept_name = kept->name();
    ASSERT_TRUE(fs::exists(kept_name));
    ui::set_key_state_source([](int key) { return key == vk::shift; });
    EXPECT_EQ(exit_application(), 1);
    EXPECT_TRUE(fs::exists(kept_name));
    EXPECT_EQ(temp_file_count(), 1);

    const VXTEMPFN* second = VX_tempfile_name(nullptr);
    ASSERT_NE(second, nullptr);
    const std::string second_name = second->name();
    ui::set_key_state_source([](int) { return false; });
    EXPECT_EQ(exit_application(), 1);
    EXPECT_FALSE(fs::exists(kept_name));
    EXPECT_FALSE(fs::exists(second_name));
    EXPECT_EQ(temp_file_count(), 0);
}
