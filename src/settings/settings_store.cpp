// The settings store with its registrations, and the reading and saving of the settings files.
#include "settings/settings_store.h"

#include "core/app_lock.h"
#include "core/reporting.h"
#include "core/text_helpers.h"
#include "platform/dsp/number_text.h"
#include "platform/sys/file_ops.h"
#include "settings/settings_lists.h"
#include "settings/settings_table.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <strings.h>
#include <vector>

KVSTORE<KVAL> app_settings;
ACQ_OPTS* acq_options_store = nullptr;

namespace {

// The value of each number and switch setting before varnex.ini is read: its default.
std::array<double, VALUE_SETTING_COUNT> value_defaults{};

double variable_value(const VALUE_SETTING& setting)
{
    switch (setting.type) {
    case KV_S32: return *static_cast<const int32_t*>(setting.variable);
    case KV_HEX: return *static_cast<const uint32_t*>(setting.variable);
    case KV_DBL: return *static_cast<const double*>(setting.variable);
    case KV_BLN: return *static_cast<const bool*>(setting.variable) ? 1 : 0;
    default: return 0;
    }
}

// The value lies in the setting's range, which lies in its variable's type.
void set_variable(const VALUE_SETTING& setting, double value)
{
    switch (setting.type) {
    case KV_S32: *static_cast<int32_t*>(setting.variable) = static_cast<int32_t>(value); break;
    case KV_HEX: *static_cast<uint32_t*>(setting.variable) = static_cast<uint32_t>(value); break;
    case KV_DBL: *static_cast<double*>(setting.variable) = value; break;
    case KV_BLN: *static_cast<bool*>(setting.variable) = value != 0; break;
    default: break;
    }
}

// The finite number the entry's text holds, read as the setting's type reads it but without
// the conversion's saturation, so that "99999999999" stays out of the range of a number; none
// for a text that is no number (or no switch) or not finite.
std::optional<double> number_read(const VALUE_SETTING& setting, const KVAL& entry)
{
    bool ok = false;
    double value = 0;
    switch (setting.type) {
    case KV_S32:
    case KV_DBL:
        value = parse_double(entry.str(), &ok);
        break;
    case KV_HEX: {
        uint32_t word = 0;
        ok = entry.to_variable(&word);
        value = word;
        break;
    }
    case KV_BLN: {
        bool flag = false;
        ok = entry.to_variable(&flag);
        value = flag ? 1 : 0;
        break;
    }
    default:
        break;
    }
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

void add_change(std::string& changes, const char* name, const std::string& text, const char* used)
{
    changes += (changes.empty() ? "" : ", ") + std::string(name) + " '" + text + "' -> " + used;
}

// The first 40 bytes of an entry's text, for the list of changes, its control characters escaped.
std::string shown_text(const KVAL& entry) { return controls_escaped({entry.str(), strnlen(entry.str(), 40)}); }

// Gives a number or switch setting whose text from the file is unusable its default, and one
// out of its range the nearest bound (the default for choices), and adds "name 'text' -> value"
// to the list of changes.
void check_value_read(const VALUE_SETTING& setting, double default_value, std::string& changes)
{
    if (setting.type == KV_STR)
        return;
    KVAL* entry = app_settings.find(setting.name);
    const std::optional<double> read = number_read(setting, *entry);
    if (read && *read >= setting.lowest && *read <= setting.highest)
        return;
    const std::string text = shown_text(*entry);
    const bool clamps = read && !setting.choices;
    set_variable(setting, clamps ? std::clamp(*read, setting.lowest, setting.highest) : default_value);
    entry->from_variable();
    add_change(changes, setting.name, text, entry->str());
}

// Gives a noise marker whose text start-up would not read as a finite number the text of a free
// marker slot.
constexpr char FREE_NOISE_MARKER_TEXT[] = "0";

void check_noise_marker(KVAL& entry, std::string& changes)
{
    bool ok = false;
    const double offset = fast_atof_str(entry.str(), &ok);
    if (ok && std::isfinite(offset))
        return;
    const std::string text = shown_text(entry);
    entry.set_text(FREE_NOISE_MARKER_TEXT);
    add_change(changes, NOISE_MARKER_KEY, text, FREE_NOISE_MARKER_TEXT);
}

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

// The program's lists, which it keeps short itself.
constexpr const char* OWN_LISTS[] = {PLOT_PATH_KEY, LEGEND_PARAMETER_KEY, RECENT_SCRIPT_KEY, NOISE_MARKER_KEY, nullptr};

// Every entry starts from its variable's static initial value, which is its default.
bool register_settings()
{
    app_settings.own_lists = OWN_LISTS;
    for (int i = 0; i < VALUE_SETTING_COUNT; ++i) {
        register_value(value_settings[i]);
        value_defaults[static_cast<size_t>(i)] = variable_value(value_settings[i]);
    }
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
    const std::string path = std::string(folder) + SETTINGS_FILE_NAME;
    FILE* stream = app_settings.open_for_reading(path.c_str(), 0);
    const bool read = stream != nullptr;
    if (read)
        app_settings.load(stream, 0, path.c_str());
    std::string changes;
    for (int i = 0; i < VALUE_SETTING_COUNT; ++i)
        check_value_read(value_settings[i], value_defaults[static_cast<size_t>(i)], changes);
    for (KVAL* entry = app_settings.first(); entry != nullptr; entry = app_settings.next(entry)) {
        if (strcasecmp(entry->name, NOISE_MARKER_KEY) == 0)
            check_noise_marker(*entry, changes);
    }
    order_integration_offsets();
    for (const char* limit : {"INI_lower_int_offset", "INI_upper_int_offset"})
        app_settings.find(limit)->from_variable();
    if (!changes.empty())
        VX_warning_printf("Unusable values in %s replaced: %s", SETTINGS_FILE_NAME, changes.c_str());
    INI_show_imag = false;
    INI_show_raw_opts = 0;
    INI_show_slopes = false;
    INI_delete_attrs = 0;
    INI_monkey_lives = false;
    if (acq_options_store != nullptr) {
        acq_options_store->last_error[0] = '\0';
        acq_options_store->load_file(folder, ACQ_OPTIONS_FILE_NAME, 0);
    }
    return read;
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
