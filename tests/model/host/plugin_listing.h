// The built plug-in in the real host: loaded from a folder of its own, its instruments listed in
// the Acquire menu, and shut down again.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/microsecond_timer.h"
#include "core/temp_folder.h"
#include "model/host/driver_registry.h"
#include "model/host/plugin_loader.h"

// The names the Acquire menu lists once the host has loaded the module at `vxl_path`, copied as
// `file_name` into an otherwise empty folder; the modules are unloaded and the folder removed again.
inline std::vector<std::string> instruments_listed_for(const char* vxl_path, const char* file_name)
{
    const TempFolder folder("varnex-plugin-listing");
    std::filesystem::copy_file(vxl_path, folder.path / file_name);
    static APP_FOLDERS folders{};
    const std::string path = folder.path.string();
    const char* list[] = {path.c_str()};
    load_drivers_from(list, 1, &folders, &host_timer);
    std::vector<std::string> menu;
    for (DRIVER_RECORD* r : driver_list) {
        if (r->in_use)
            menu.push_back(r->name);
    }
    unload_plugin_modules();
    return menu;
}
