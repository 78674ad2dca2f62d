// The exit request in the running process: the settings are saved, unless Shift is held,
// which leaves the settings file as it was, byte for byte.
#include "shell/startup.h"

#include "platform/ui/top_window.h"
#include "platform/ui/ui_app.h"
#include "platform/ui/virtual_keys.h"
#include "shell/settings/settings.h"
#include "shell/shell_flags.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string read_all(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ExitRequestTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ui_startup());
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
        fs::remove_all(dir);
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

}  // namespace
