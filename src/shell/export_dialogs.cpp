#include "shell/export_dialogs.h"

#include "core/file_choosers.h"
#include "model/source.h"
#include "platform/ui/dialog.h"
#include "platform/ui/file_chooser.h"
#include "render/window_layer.h"
#include "shell/help_dialogs.h"
#include "settings/settings.h"

#include <cstdio>
#include <iterator>

namespace {

constexpr int TEXT_LIMIT = SETTING_TEXT_SIZE - 1;

// Copies at most TEXT_LIMIT bytes of the control's text into the setting.
void store_text(UiDialog* dialog, int id, char* setting)
{
    dialog_text(dialog, id, setting, static_cast<size_t>(TEXT_LIMIT) + 1);
}

bool has_second_phase_record(const SOURCE& plot)
{
    return plot.is_cross && plot.n_records == 2 && plot.P[1] != nullptr && !plot.P[1]->x.empty();
}

// Export options.

constexpr HELP_ENTRY export_options_help[] = {
    {EXPORT_NO_TIMESTAMPS, "No timestamps", "Each line holds the data values only."},
    {EXPORT_MJD_TIMESTAMPS, "MJD", "Each line begins with the Modified Julian Date of its sample."},
    {EXPORT_SECONDS_TIMESTAMPS, "Seconds",
     "Each line begins with the time of its sample in seconds from the start of the record."},
    {EXPORT_BOTH_RECORDS, "Export both phase records in cross-ADEV measurement",
     "Writes the phase data of both inputs of a cross measurement side by side."},
    {id_ok, "Export", "Writes the file with these options."},
    {id_cancel, "Cancel", "Leaves without writing anything."},
};
constexpr HELP_TABLE export_options_table = help_table(export_options_help);

constexpr ControlSpec export_options_controls[] = {
    {id_static, ControlKind::group_box, "Timestamps", 7, 5, 226, 56},
    {EXPORT_NO_TIMESTAMPS, ControlKind::radio, "No timestamps", 14, 16, 210, 10, cs_group},
    {EXPORT_MJD_TIMESTAMPS, ControlKind::radio, "Prefix each line with MJD", 14, 29, 210, 10},
    {EXPORT_SECONDS_TIMESTAMPS, ControlKind::radio, "Prefix each line with elapsed time in seconds", 14, 42, 210,
     10},
    {EXPORT_BOTH_RECORDS, ControlKind::check_box, "Export both phase records", 14, 66, 210, 10, cs_hidden},
    {id_ok, ControlKind::button, "Export", 128, 82, 50, 14, cs_default},
    {id_cancel, ControlKind::button, "Cancel", 183, 82, 50, 14},
    {HELP_TITLE_ID, ControlKind::static_text, "", 7, 102, 226, 10},
    {HELP_TEXT_ID, ControlKind::static_text, HELP_PLACEHOLDER, 7, 114, 226, 32},
};
constexpr DialogSpec export_options_spec = {"Export options", 240, 152, export_options_controls,
                                            std::size(export_options_controls)};

bool export_options_dialog_proc(UiDialog* dialog, DialogEvent event, int id, int code, void* user)
{
    const SOURCE& plot = *static_cast<const SOURCE*>(user);
    switch (event) {
    case DialogEvent::init: {
        const int mode = INI_TS_mode <= 2 ? static_cast<int>(INI_TS_mode) : 0;
        dialog_set_check(dialog, EXPORT_NO_TIMESTAMPS + mode, 1);
        const bool both = has_second_phase_record(plot);
        dialog_set_check(dialog, EXPORT_BOTH_RECORDS, INI_export_both ? 1 : 0);
        dialog_show(dialog, EXPORT_BOTH_RECORDS, both);
        dialog_enable(dialog, EXPORT_BOTH_RECORDS, both);
        start_help_dialog(dialog, "Export options", id_ok);
        return true;
    }
    case DialogEvent::timer:
        poll_help_timer(dialog, id, &export_options_table);
        return true;
    case DialogEvent::command:
        if (code != notify_clicked || dialog_busy_count != 0)
            return false;
        if (id == id_ok) {
            for (int mode = 0; mode <= 2; ++mode) {
                if (dialog_check(dialog, EXPORT_NO_TIMESTAMPS + mode))
                    INI_TS_mode = static_cast<uint32_t>(mode);
            }
            INI_export_both = dialog_check(dialog, EXPORT_BOTH_RECORDS) != 0;
            end_help_dialog(dialog, 1);
            return true;
        }
        if (id == id_cancel) {
            end_help_dialog(dialog, 0);
            return true;
        }
        return false;
    }
    return false;
}

// The analysis program.

constexpr HELP_ENTRY stable32_help[] = {
    {STABLE32_PATH, "Stable32 program", "The program that receives the phase data."},
    {STABLE32_TEMPLATE, "Command line",
     "The arguments given to the program. %tau stands for the sample interval in seconds, %filename for "
     "the file that holds the exported phase data."},
    {STABLE32_BROWSE, "Browse", "Choose the program file."},
    {id_ok, "Launch Stable32", "Writes the phase data to a temporary file and starts the program on it."},
    {id_cancel, "Cancel", "Leaves without exporting."},
};
constexpr HELP_TABLE stable32_table = help_table(stable32_help);

constexpr ControlSpec stable32_controls[] = {
    {id_static, ControlKind::static_text, "Program:", 7, 9, 48, 10},
    {STABLE32_PATH, ControlKind::edit, "", 57, 7, 226, 13},
    {STABLE32_BROWSE, ControlKind::button, "Browse ...", 288, 6, 50, 14},
    {id_static, ControlKind::static_text, "Command line:", 7, 27, 48, 10},
    {STABLE32_TEMPLATE, ControlKind::edit, "", 57, 25, 281, 13},
    {id_ok, ControlKind::button, "Launch Stable32", 218, 45, 65, 14, cs_default},
    {id_cancel, ControlKind::button, "Cancel", 288, 45, 50, 14},
    {HELP_TITLE_ID, ControlKind::static_text, "", 7, 65, 331, 10},
    {HELP_TEXT_ID, ControlKind::static_text, HELP_PLACEHOLDER, 7, 77, 331, 32},
};
constexpr DialogSpec stable32_spec = {"Export to Stable32", 345, 115, stable32_controls, std::size(stable32_controls)};

void browse_for_program(UiDialog* dialog)
{
    std::string path = dialog_text(dialog, STABLE32_PATH);
    FileChooserOptions options;
    options.title = "Locate Stable32.exe";
    options.filter = "Executables (*.EXE)\0*.EXE\0All files (*.*)\0*.*\0";
    options.on_shown = [](UiWindow* chooser) { center_file_dialog_hook(chooser, chooser_init_done); };
    if (!ui_choose_file(dialog_window(dialog), path, options))
        return;
    if (path.size() > static_cast<size_t>(TEXT_LIMIT)) {
        VX_user_error_printf("The path is too long (more than %d characters)", TEXT_LIMIT);
        return;
    }
    dialog_set_text(dialog, STABLE32_PATH, path.c_str());
}

bool stable32_dialog_proc(UiDialog* dialog, DialogEvent event, int id, int code, void*)
{
    switch (event) {
    case DialogEvent::init:
        dialog_set_text(dialog, STABLE32_PATH, INI_utility_path);
        dialog_set_text(dialog, STABLE32_TEMPLATE, INI_utility_CLI);
        start_help_dialog(dialog, "Export to Stable32", id_ok);
        return true;
    case DialogEvent::timer:
        poll_help_timer(dialog, id, &stable32_table);
        return true;
    case DialogEvent::command:
        if (code != notify_clicked || dialog_busy_count != 0)
            return false;
        switch (id) {
        case STABLE32_BROWSE:
            browse_for_program(dialog);
            return true;
        case id_ok:
            store_text(dialog, STABLE32_PATH, INI_utility_path);
            store_text(dialog, STABLE32_TEMPLATE, INI_utility_CLI);
            end_help_dialog(dialog, 1);
            return true;
        case id_cancel:
            end_help_dialog(dialog, 0);
            return true;
        default:
            return false;
        }
    }
    return false;
}

// The N-cornered hat's traces.

constexpr HELP_ENTRY xdev_export_help[] = {
    {XDEV_EXPORT_CHOICE, "Traces to export",
     "All visible traces of the N-cornered hat in one table (with or without a header row of names), or one "
     "source's trace alone."},
    {XDEV_EXPORT_PLACEHOLDER, "Placeholder",
     "The text written where a source has no deviation at a tau, for example NaN or an empty text."},
    {id_ok, "Export", "Chooses the file and writes the table."},
    {id_cancel, "Cancel", "Leaves without writing anything."},
};
constexpr HELP_TABLE xdev_export_table = help_table(xdev_export_help);

constexpr ControlSpec xdev_export_controls[] = {
    {id_static, ControlKind::static_text, "Export:", 7, 9, 50, 10},
    {XDEV_EXPORT_CHOICE, ControlKind::combo_box, "", 60, 7, 173, 80},
    {id_static, ControlKind::static_text, "Placeholder:", 7, 27, 50, 10},
    {XDEV_EXPORT_PLACEHOLDER, ControlKind::edit, "", 60, 25, 173, 13},
    {id_ok, ControlKind::button, "Export", 128, 45, 50, 14, cs_default},
    {id_cancel, ControlKind::button, "Cancel", 183, 45, 50, 14},
    {HELP_TITLE_ID, ControlKind::static_text, "", 7, 65, 226, 10},
    {HELP_TEXT_ID, ControlKind::static_text, HELP_PLACEHOLDER, 7, 77, 226, 32},
};
constexpr DialogSpec xdev_export_spec = {"Export multiple xDEV traces", 240, 115, xdev_export_controls,
                                         std::size(xdev_export_controls)};

bool xdev_export_dialog_proc(UiDialog* dialog, DialogEvent event, int id, int code, void* user)
{
    const auto& names = *static_cast<const std::vector<std::string>*>(user);
    switch (event) {
    case DialogEvent::init:
        dialog_add_item(dialog, XDEV_EXPORT_CHOICE, "All visible N-cornered hat traces");
        dialog_add_item(dialog, XDEV_EXPORT_CHOICE, "All visible N-cornered hat traces (no header)");
        for (const std::string& name : names)
            dialog_add_item(dialog, XDEV_EXPORT_CHOICE, name.c_str());
        dialog_set_selection(dialog, XDEV_EXPORT_CHOICE, 0);
        dialog_set_text(dialog, XDEV_EXPORT_PLACEHOLDER, INI_hat_placeholder);
        start_help_dialog(dialog, "Export multiple xDEV traces", id_ok);
        return true;
    case DialogEvent::timer:
        poll_help_timer(dialog, id, &xdev_export_table);
        return true;
    case DialogEvent::command:
        if (code != notify_clicked || dialog_busy_count != 0)
            return false;
        if (id == id_ok) {
            store_text(dialog, XDEV_EXPORT_PLACEHOLDER, INI_hat_placeholder);
            end_help_dialog(dialog, dialog_selection(dialog, XDEV_EXPORT_CHOICE));
            return true;
        }
        if (id == id_cancel) {
            end_help_dialog(dialog, -1);
            return true;
        }
        return false;
    }
    return false;
}

}  // namespace

bool export_options_dialog(SOURCE& plot)
{
    return dialog_run(export_options_spec, kwl_main_window(), export_options_dialog_proc, &plot) == 1;
}

bool stable32_dialog()
{
    return dialog_run(stable32_spec, kwl_main_window(), stable32_dialog_proc, nullptr) == 1;
}

int xdev_export_dialog(const std::vector<std::string>& source_names)
{
    const intptr_t choice = dialog_run(xdev_export_spec, kwl_main_window(), xdev_export_dialog_proc,
                                       const_cast<std::vector<std::string>*>(&source_names));
    return choice >= 0 ? static_cast<int>(choice) : -1;
}
