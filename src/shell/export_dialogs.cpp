#include "shell/export_dialogs.h"

#include "core/dialog_help.h"
#include "core/file_choosers.h"
#include "model/source.h"
#include "platform/ui/dialog.h"
#include "platform/ui/file_chooser.h"
#include "render/window_layer.h"
#include "settings/settings.h"

#include <cstdio>
#include <iterator>

namespace {

constexpr int TEXT_LIMIT = SETTING_TEXT_SIZE - 1;
constexpr const char* HELP_TEXT_PLACEHOLDER = "Static help text goes here";

// Centres the dialog, sets its window text, starts its hover help and focuses OK.
void open_help_dialog(UiDialog* dialog, const char* title)
{
    place_dialog(dialog, title);
    start_hover_help(dialog);
    dialog_set_focus(dialog, id_ok);
}

void close_help_dialog(UiDialog* dialog, intptr_t result)
{
    dialog_kill_timer(dialog, HELP_TIMER_ID);
    dialog_end(dialog, result);
}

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

constexpr HELP_TOPIC export_options_help[] = {
    {EXPORT_NO_TIMESTAMPS, EXPORT_NO_TIMESTAMPS, "No timestamps", "Each line holds the data values only."},
    {EXPORT_MJD_TIMESTAMPS, EXPORT_MJD_TIMESTAMPS, "MJD",
     "Each line begins with the Modified Julian Date of its sample."},
    {EXPORT_SECONDS_TIMESTAMPS, EXPORT_SECONDS_TIMESTAMPS, "Seconds",
     "Each line begins with the time of its sample in seconds from the start of the record."},
    {EXPORT_BOTH_RECORDS, EXPORT_BOTH_RECORDS, "Export both phase records in cross-ADEV measurement",
     "Writes the phase data of both inputs of a cross measurement side by side."},
    {id_ok, id_ok, "Export", "Writes the file with these options."},
    {id_cancel, id_cancel, "Cancel", "Leaves without writing anything."},
};

void export_options_topics(void*, UiDialog* dialog, int control_id)
{
    show_help_topic(dialog, export_options_help, static_cast<int>(std::size(export_options_help)), control_id);
}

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
    {HELP_TEXT_ID, ControlKind::static_text, HELP_TEXT_PLACEHOLDER, 7, 114, 226, 32},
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
        open_help_dialog(dialog, "Export options");
        return true;
    }
    case DialogEvent::timer:
        if (id == HELP_TIMER_ID)
            poll_dialog_help(dialog, export_options_topics, nullptr);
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
            close_help_dialog(dialog, 1);
            return true;
        }
        if (id == id_cancel) {
            close_help_dialog(dialog, 0);
            return true;
        }
        return false;
    }
    return false;
}

// The analysis program.

constexpr HELP_TOPIC stable32_help[] = {
    {STABLE32_PATH, STABLE32_PATH, "Stable32 program", "The program that receives the phase data."},
    {STABLE32_TEMPLATE, STABLE32_TEMPLATE, "Command line",
     "The arguments given to the program. %tau stands for the sample interval in seconds, %filename for "
     "the file that holds the exported phase data."},
    {STABLE32_BROWSE, STABLE32_BROWSE, "Browse", "Choose the program file."},
    {id_ok, id_ok, "Launch Stable32", "Writes the phase data to a temporary file and starts the program on it."},
    {id_cancel, id_cancel, "Cancel", "Leaves without exporting."},
};

void stable32_topics(void*, UiDialog* dialog, int control_id)
{
    show_help_topic(dialog, stable32_help, static_cast<int>(std::size(stable32_help)), control_id);
}

constexpr ControlSpec stable32_controls[] = {
    {id_static, ControlKind::static_text, "Program:", 7, 9, 48, 10},
    {STABLE32_PATH, ControlKind::edit, "", 57, 7, 226, 13},
    {STABLE32_BROWSE, ControlKind::button, "Browse ...", 288, 6, 50, 14},
    {id_static, ControlKind::static_text, "Command line:", 7, 27, 48, 10},
    {STABLE32_TEMPLATE, ControlKind::edit, "", 57, 25, 281, 13},
    {id_ok, ControlKind::button, "Launch Stable32", 218, 45, 65, 14, cs_default},
    {id_cancel, ControlKind::button, "Cancel", 288, 45, 50, 14},
    {HELP_TITLE_ID, ControlKind::static_text, "", 7, 65, 331, 10},
    {HELP_TEXT_ID, ControlKind::static_text, HELP_TEXT_PLACEHOLDER, 7, 77, 331, 32},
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
        open_help_dialog(dialog, "Export to Stable32");
        return true;
    case DialogEvent::timer:
        if (id == HELP_TIMER_ID)
            poll_dialog_help(dialog, stable32_topics, nullptr);
        return true;
    case DialogEvent::command:
        if (code != notify_clicked || dialog_busy_count != 0)
            return false;
        switch (id) {
        case STABLE32_BROWSE:
            browse_for_program(dialog);
            return true;
        case id_ok:
            // No program yet (the first export): the user locates it, or stays in the dialog.
            if (dialog_text(dialog, STABLE32_PATH).empty())
                browse_for_program(dialog);
            if (dialog_text(dialog, STABLE32_PATH).empty())
                return true;
            store_text(dialog, STABLE32_PATH, INI_utility_path);
            store_text(dialog, STABLE32_TEMPLATE, INI_utility_CLI);
            close_help_dialog(dialog, 1);
            return true;
        case id_cancel:
            close_help_dialog(dialog, 0);
            return true;
        default:
            return false;
        }
    }
    return false;
}

// The N-cornered hat's traces.

constexpr HELP_TOPIC xdev_export_help[] = {
    {XDEV_EXPORT_CHOICE, XDEV_EXPORT_CHOICE, "Traces to export",
     "All visible traces of the N-cornered hat in one table (with or without a header row of names), or one "
     "source's trace alone."},
    {XDEV_EXPORT_PLACEHOLDER, XDEV_EXPORT_PLACEHOLDER, "Placeholder",
     "The text written where a source has no deviation at a tau, for example NaN or an empty text."},
    {id_ok, id_ok, "Export", "Chooses the file and writes the table."},
    {id_cancel, id_cancel, "Cancel", "Leaves without writing anything."},
};

void xdev_export_topics(void*, UiDialog* dialog, int control_id)
{
    show_help_topic(dialog, xdev_export_help, static_cast<int>(std::size(xdev_export_help)), control_id);
}

constexpr ControlSpec xdev_export_controls[] = {
    {id_static, ControlKind::static_text, "Export:", 7, 9, 50, 10},
    {XDEV_EXPORT_CHOICE, ControlKind::combo_box, "", 60, 7, 173, 80},
    {id_static, ControlKind::static_text, "Placeholder:", 7, 27, 50, 10},
    {XDEV_EXPORT_PLACEHOLDER, ControlKind::edit, "", 60, 25, 173, 13},
    {id_ok, ControlKind::button, "Export", 128, 45, 50, 14, cs_default},
    {id_cancel, ControlKind::button, "Cancel", 183, 45, 50, 14},
    {HELP_TITLE_ID, ControlKind::static_text, "", 7, 65, 226, 10},
    {HELP_TEXT_ID, ControlKind::static_text, HELP_TEXT_PLACEHOLDER, 7, 77, 226, 32},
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
        open_help_dialog(dialog, "Export multiple xDEV traces");
        return true;
    case DialogEvent::timer:
        if (id == HELP_TIMER_ID)
            poll_dialog_help(dialog, xdev_export_topics, nullptr);
        return true;
    case DialogEvent::command:
        if (code != notify_clicked || dialog_busy_count != 0)
            return false;
        if (id == id_ok) {
            store_text(dialog, XDEV_EXPORT_PLACEHOLDER, INI_hat_placeholder);
            close_help_dialog(dialog, dialog_selection(dialog, XDEV_EXPORT_CHOICE));
            return true;
        }
        if (id == id_cancel) {
            close_help_dialog(dialog, -1);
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
