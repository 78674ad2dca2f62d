// The settings store with its registrations, and the reading and saving of the settings files.
#include "settings/settings_store.h"

#include "core/app_lock.h"
#include "platform/sys/file_ops.h"
#include "settings/settings_lists.h"
#include "settings/settings_table.h"

#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <strings.h>
#include <vector>

KVSTORE<KVAL> app_settings;
ACQ_OPTS* acq_options_store = nullptr;

namespace {

void register_value(const VALUE_SETTING& setting)
{
    switch (setting.type) {
    case KV_STR:
        app_settings.addstr(setting.name, KV_TEXT(static_cast<char*>(setting.variable), SETTING_TEXT_SIZE));
        break;
    case KV_S32:
        app_settings.addnum(setting.name, static_cast<int32_t*>(setting.variable));
        break;
    case KV_HEX:
        app_settings.addhex(setting.name, static_cast<uint32_t*>(setting.variable));
        break;
    case KV_DBL:
        app_settings.adddbl(setting.name, static_cast<double*>(setting.variable));
        break;
    case KV_BLN:
        app_settings.addbool(setting.name, static_cast<bool*>(setting.variable));
        break;
    default:   // the table holds no other type
        break;
    }
}

// Every entry starts from its variable's static initial value, which is its default.
bool register_settings()
{
    for (const VALUE_SETTING& setting : value_settings)
        register_value(setting);
    for (const COLOR_SETTING& color : color_settings)
        app_settings.addcolor(color.name, color.color, color.default_color, color.label);
    return true;
}

// Defined after app_settings, so the store exists when the registrations run.
const bool settings_registered = register_settings();

// The value texts of a list's items that are worth keeping; an empty list without a source.
template <class Item, class Format, class Keep>
std::vector<std::string> list_texts(const std::function<std::vector<Item>()>& source, Format format, Keep keep)
{
    std::vector<std::string> texts;
    if (source) {
        for (const Item& item : source()) {
            if (keep(item))
                texts.push_back(format(item));
        }
    }
    return texts;
}

const auto keep_all = [](const auto&) { return true; };

}  // namespace

void replace_settings_list(const char* key, const std::vector<std::string>& values)
{
    for (KVAL* entry = app_settings.first(); entry != nullptr;) {
        KVAL* next = app_settings.next(entry);
        if (strcasecmp(entry->name, key) == 0)
            app_settings.remove(entry);
        entry = next;
    }
    for (const std::string& value : values)
        app_settings.put(key, value.c_str());
}

bool load_settings(const char* folder)
{
    app_settings.last_error[0] = '\0';
    const bool loaded = app_settings.load_file(folder, SETTINGS_FILE_NAME, 0);
    INI_show_imag = false;
    INI_show_raw_opts = 0;
    INI_show_slopes = false;
    INI_delete_attrs = 0;
    INI_monkey_lives = false;
    if (acq_options_store != nullptr)
        acq_options_store->load_file(folder, ACQ_OPTIONS_FILE_NAME, 0);
    return loaded;
}

bool save_settings(const char* folder)
{
    // Taken before app_lock: the source takes each plot's own lock.
    const std::vector<std::string> plot_paths = list_texts(settings_list_sources.plot_paths, plot_path_text,
                                                           [](const std::string& path) { return !path.empty(); });

    std::lock_guard lock(app_lock);
    replace_settings_list(PLOT_PATH_KEY, plot_paths);
    replace_settings_list(LEGEND_PARAMETER_KEY,
                          list_texts(settings_list_sources.legend_parameters, legend_parameter_text, keep_all));
    replace_settings_list(RECENT_SCRIPT_KEY,
                          list_texts(settings_list_sources.recent_scripts, recent_script_text, keep_all));
    replace_settings_list(NOISE_MARKER_KEY,
                          list_texts(settings_list_sources.noise_markers, noise_marker_text,
                                     [](double offset) { return offset >= NOISE_MARKER_MIN_HZ; }));

    if (const int error = make_folders(folder); error != 0) {
        app_settings.report(KV_ERROR, "Folder '%s' could not be created: %s", folder, std::strerror(error));
        return false;
    }
    // The writer refreshes each bound entry from its variable before it writes the line.
    bool saved = app_settings.save_file(folder, SETTINGS_FILE_NAME, false);
    if (acq_options_store != nullptr)
        saved = acq_options_store->save_file(folder, ACQ_OPTIONS_FILE_NAME, false) && saved;
    return saved;
}
