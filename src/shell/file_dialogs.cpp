#include "shell/file_dialogs.h"

#include <cstring>
#include <filesystem>
#include <vector>
#include <strings.h>

#include "core/file_choosers.h"
#include "core/message_boxes.h"
#include "model/vxm_loader.h"
#include "platform/ui/file_chooser.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_geometry.h"
#include "render/window_layer.h"
#include "settings/settings.h"
#include "shell/shell_flags.h"

namespace {

constexpr char save_filter[] =
    "Time/frequency data files (*.VXM)\0*.VXM\0Image files (*.PNG)\0*.PNG\0"
    "Image files (*.GIF)\0*.GIF\0Image files (*.TGA)\0*.TGA\0Image files (*.BMP)\0*.BMP\0"
    "Image files (*.PCX)\0*.PCX\0";
constexpr const char* save_extensions[] = {".vxm", ".png", ".gif", ".tga", ".bmp", ".pcx"};

constexpr char load_filter[] = "Time/frequency data files (*.VXM)\0*.VXM\0";
// The names of one choice, as the folder and each name with their terminators, must fit this.
constexpr size_t LOAD_NAMES_SIZE = 2600;

constexpr char import_filter[] =
    "Noise plot files (*.RES)\0*.RES\0Noise plot files (*.PNP)\0*.PNP\0All files (*.*)\0*.*\0";

constexpr char export_filter[] =
    "Comma-separated value files (*.CSV)\0*.CSV\0Unformatted data files (*.TXT)\0*.TXT\0"
    "Unformatted data files (*.DAT)\0*.DAT\0Unformatted data files (*.RAW)\0*.RAW\0"
    "All files (*.*)\0*.*\0";
constexpr const char* export_extensions[] = {".csv", ".txt", ".dat", ".raw", ""};

constexpr char script_filter[] = "JavaScript files (*.JS)\0*.JS\0All files (*.*)\0*.*\0";
constexpr char segment_table_filter[] = "Segment tables (*.TXT)\0*.TXT\0All files (*.*)\0*.*\0";

bool ends_with_nocase(const std::string& text, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, suffix) == 0;
}

std::string folder_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A folder that does not fit the setting is not remembered: the old one stays.
void remember_folder(char* setting, const std::string& path)
{
    const std::string folder = folder_of(path);
    if (folder.size() < SETTING_TEXT_SIZE)
        std::memcpy(setting, folder.c_str(), folder.size() + 1);
}

const char* working_folder_or(const char* remembered)
{
    return remembered[0] != '\0' ? remembered : app_folders.DocsCWD;
}

std::string shipped_folder(const char* root, const char* name)
{
    return std::string(root) + name + "/";
}

std::string script_folder()
{
    return INI_script_directory[0] != '\0' ? INI_script_directory : shipped_folder(app_folders.COMDOCS, "Scripts");
}

// The options every dialog here shares: its title, filter and starting folder, and the hook.
FileChooserOptions chooser_options(const char* title, const char* filter, const char* folder)
{
    FileChooserOptions options;
    options.title = title;
    options.filter = filter;
    options.initial_folder = folder;
    options.on_shown = [](UiWindow* dialog) { file_dialog_hook(dialog, chooser_init_done); };
    return options;
}

// confirm_overwrite: a save dialog asks itself before the typed name replaces a file.
bool choose(UiWindow* owner, std::string& path, const char* title, const char* filter,
            const std::string& folder, bool save, int* filter_index, bool confirm_overwrite = false)
{
    FileChooserOptions options = chooser_options(title, filter, folder.c_str());
    options.save = save;
    options.confirm_overwrite = confirm_overwrite;
    options.filter_index = filter_index ? *filter_index : 0;
    options.chosen_filter = filter_index;
    return ui_choose_file(owner, path, options);
}

bool replace_confirmed(const std::string& path, const char* caption, const char* verb)
{
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return true;
    return confirm_yes_no(kwl_main_window(), caption, "%s already exists.\nDo you want to %s it?", path.c_str(),
                          verb);
}

}  // namespace

bool has_extension(const std::string& name)
{
    const size_t dot = name.rfind('.');
    return dot != std::string::npos && name.size() - dot <= 4;
}

void center_dialog_over_main_window(UiWindow* dialog)
{
    UiRect main_rect;
    if (!ui_window_rect(kwl_main_window(), &main_rect))
        return;
    UiRect rect;
    rect.width = 8 * main_rect.width / 10;
    rect.height = 6 * main_rect.height / 10;
    rect.x = main_rect.x + (main_rect.width - rect.width) / 2;
    rect.y = main_rect.y + (main_rect.height - rect.height) / 2;
    ui_place_window(dialog, rect);
}

int file_dialog_hook(UiWindow* dialog, int notification)
{
    if (notification == chooser_init_done && INI_resize_dialogs)
        center_dialog_over_main_window(dialog);
    return 0;
}

bool choose_save_path(std::string& path)
{
    int filter = 0;
    if (!choose(kwl_main_window(), path, "Save", save_filter, working_folder_or(INI_save_directory), true, &filter,
                true))
        return false;
    bool known = false;
    for (const char* extension : save_extensions)
        known = known || ends_with_nocase(path, extension);
    if (!known) {
        path += save_extensions[filter];
        if (!replace_confirmed(path, "Save", "replace"))
            return false;
    }
    if (ends_with_nocase(path, ".vxm")) {
        remember_folder(INI_save_directory, path);
        remember_folder(INI_load_directory, path);
    }
    return true;
}

bool load_vxm_dialog()
{
    if (free_plot_slot() == nullptr)
        return false;
    std::string path;
    std::vector<std::string> files;
    FileChooserOptions options =
        chooser_options("Load Time/Frequency Data File", load_filter, working_folder_or(INI_load_directory));
    options.chosen_files = &files;
    if (!ui_choose_file(kwl_main_window(), path, options) || files.empty())
        return false;
    const std::string folder = folder_of(files.front());
    size_t needed = folder.size() + 2;
    for (const std::string& file : files)
        needed += file.size() - folder_of(file).size() + 1;
    if (needed > LOAD_NAMES_SIZE) {
        ui_message_box(kwl_main_window(), "Too many files selected!", "Error", mb_ok);
        return false;
    }
    remember_folder(INI_load_directory, files.front());
    if (files.size() == 1) {
        if (!ends_with_nocase(path, ".vxm"))
            path += ".vxm";
        return start_vxm_loader(path.c_str(), true);
    }
    const LOAD_REPORTS reports = std::make_shared<REPORT_GROUP>();
    for (const std::string& file : files) {
        if (!start_vxm_loader(file.c_str(), true, nullptr, reports))
            return false;
    }
    return true;
}

bool choose_import_path(std::string& path, const char* title)
{
    if (!choose(kwl_main_window(), path, title, import_filter, working_folder_or(INI_import_directory), false,
                nullptr))
        return false;
    remember_folder(INI_import_directory, path);
    return true;
}

bool choose_export_path(std::string& path, const char* title)
{
    int filter = INI_QY_headers ? 1 : 0;
    if (!choose(kwl_main_window(), path, title, export_filter, working_folder_or(INI_import_directory), true,
                &filter))
        return false;
    if (!has_extension(path))
        path += export_extensions[filter];
    if (!replace_confirmed(path, title, "replace"))
        return false;
    remember_folder(INI_import_directory, path);
    return true;
}

bool choose_script_save_path(UiWindow* owner, std::string& path, const char* title)
{
    int filter = 0;
    if (!choose(owner, path, title, script_filter, script_folder(), true, &filter))
        return false;
    if (!has_extension(path) && filter == 0)
        path += ".js";
    if (!replace_confirmed(path, title, "overwrite"))
        return false;
    remember_folder(INI_script_directory, path);
    return true;
}

bool choose_script_open_path(std::string& path, const char* title)
{
    if (!choose(kwl_main_window(), path, title, script_filter, script_folder(), false, nullptr))
        return false;
    remember_folder(INI_script_directory, path);
    return true;
}

bool choose_segment_table_path(std::string& path, const char* title)
{
    return choose(kwl_main_window(), path, title, segment_table_filter,
                  shipped_folder(app_folders.COMDATA, "Segment tables"), false, nullptr);
}
