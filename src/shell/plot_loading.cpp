#include "shell/plot_loading.h"

#include "core/hash_list.h"
#include "shell/command_line_dispatch.h"
#include "shell/plot_management.h"
#include "settings/settings_lists.h"
#include "settings/settings_store.h"

bool is_file_pattern(const std::string& name)
{
    return name.find_first_of("*?") != std::string::npos;
}

void load_measurement_file(const std::string& name, const LOAD_REPORTS& reports)
{
    if (!is_file_pattern(name)) {
        start_vxm_loader(name.c_str(), false, nullptr, reports);
        return;
    }
    const size_t slash = name.rfind('/');
    if (slash == std::string::npos) {
        load_matching_files(nullptr, name.c_str(), 0, reports);
        return;
    }
    const std::string folder = name.substr(0, slash + 1);
    load_matching_files(folder.c_str(), name.c_str() + slash + 1, 0, reports);
}

void load_command_line(const std::vector<std::string>& tokens, std::string& autorun_script)
{
    const LOAD_REPORTS reports = std::make_shared<REPORT_GROUP>();
    dispatch_command_line(tokens, autorun_script, [&reports](const std::string& name) { load_measurement_file(name, reports); });
}

std::vector<std::string> saved_plot_paths()
{
    std::vector<std::string> paths;
    for (const KVAL* entry = app_settings.first(); entry != nullptr; entry = app_settings.next(entry)) {
        if (entry->name != nullptr && names_equal(entry->name, PLOT_PATH_KEY) && entry->str()[0] != '\0')
            paths.emplace_back(entry->str());
    }
    return paths;
}

void install_plot_path_source()
{
    settings_list_sources.plot_paths = loaded_plot_paths;
}
