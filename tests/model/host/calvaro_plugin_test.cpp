// The built Calvaro plug-in in the real host: loaded from a folder, bound to the host's services,
// listed in the Acquire menu, and shut down again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/microsecond_timer.h"
#include "model/host/driver_registry.h"
#include "model/host/plugin_loader.h"

namespace fs = std::filesystem;

namespace {

TEST(CalvaroPlugin, TheHostLoadsItAndListsTheInstrument)
{
    const fs::path dir = fs::temp_directory_path() / ("calvaro_vxl_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(CALVARO_VXL_PATH, dir / "Calvaro_64.vxl");
    static APP_FOLDERS folders{};
    const std::string path = dir.string();
    const char* list[] = {path.c_str()};
    load_drivers_from(list, 1, &folders, &host_timer);
    std::vector<std::string> menu;
    for (DRIVER_RECORD* r : driver_list) {
        if (r->in_use)
            menu.push_back(r->name);
    }
    EXPECT_EQ(menu, std::vector<std::string>{"Brisvale 77300A ..."});
    unload_plugin_modules();
    fs::remove_all(dir);
}

}  // namespace
