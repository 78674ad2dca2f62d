#include "core/file_choosers.h"

#include <cstring>
#include <string>
#include <system_error>
#include <filesystem>

#include "core/message_boxes.h"
#include "core/window_placement.h"
#include "platform/ui/file_chooser.h"
#include "platform/ui/window_geometry.h"

int center_file_dialog_hook(UiWindow* chooser, int notification)
{
    if (notification == chooser_init_done)
        center_window(chooser, ui_window_parent(chooser));
    return 0;
}

int open_file_dialog(UiWindow* owner, char* path, const char* title, const char* filter,
                     const char* initial_folder, FileDialogHook hook)
{
    std::string chosen(path, strnlen(path, CHOOSER_PATH_SIZE - 1));
    FileChooserOptions options;
    options.title = title;
    options.filter = filter;
    options.initial_folder = initial_folder;
    const FileDialogHook on_shown = hook ? hook : center_file_dialog_hook;
    options.on_shown = [on_shown](UiWindow* chooser) { on_shown(chooser, chooser_init_done); };
    if (!ui_choose_file(owner, chosen, options))
        return 0;
    if (chosen.size() >= CHOOSER_PATH_SIZE) {
        owned_message_box_printf(owner, "Error", "File name too long: %s", chosen.c_str());
        return 0;
    }
    std::memcpy(path, chosen.c_str(), chosen.size() + 1);
    return 1;
}

int choose_executable(UiWindow* owner, char* path, const char* title)
{
    static const char filter[] = "Executables (*.EXE)\0*.EXE\0All files (*.*)\0*.*\0";
    return open_file_dialog(owner, path, title, filter, "", nullptr);
}

const char* choose_folder(UiWindow* owner, const char* title)
{
    static char folder[CHOOSER_PATH_SIZE];
    std::string chosen;
    if (!ui_choose_folder(owner, chosen, title))
        return nullptr;
    std::error_code error;
    if (!std::filesystem::is_directory(chosen, error)) {
        message_box_printf("Error", "Invalid directory");
        return nullptr;
    }
    if (chosen.empty() || chosen.back() != '/')
        chosen += '/';
    if (chosen.size() >= sizeof folder) {
        message_box_printf("Error", "File name too long: %s", chosen.c_str());
        return nullptr;
    }
    std::memcpy(folder, chosen.c_str(), chosen.size() + 1);
    return folder;
}
