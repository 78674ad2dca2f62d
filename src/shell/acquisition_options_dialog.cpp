#include "shell/acquisition_options_dialog.h"

#include <cstdio>
#include <iterator>
#include <vector>

#include "core/dialog_help.h"
#include "model/acquisition_options.h"
#include "model/development_mode.h"
#include "model/host/acq_options_help.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "render/window_layer.h"
#include "settings/settings.h"

namespace {

constexpr double LARGEST_SETTING = 1e9;

// Column of each row field: x position and width in dialog units, and its heading.
struct COLUMN {
    int x;
    int width;
    const char* heading;
};
constexpr COLUMN columns[AUX_ROW_FIELDS] = {
    {12, 34, "Enable"},   {48, 62, "Channel name"}, {112, 28, "Field #"},   {142, 40, "Scale factor"},
    {184, 32, "Format"},  {218, 30, "Unit"},         {250, 36, "Center"},    {288, 36, "Span/div"},
    {326, 28, "Alpha"},   {356, 140, "Data source"}, {498, 48, "Qualifier"},
};
constexpr int ROWS_TOP = 34;
constexpr int ROW_HEIGHT = 16;
constexpr int AUX_WIDTH = 560;
constexpr int SHORT_WIDTH = 220;

// The delay, autosave, buttons and help band, below `top`, centred in a dialog `width` wide.
void add_common_controls(std::vector<ControlSpec>& controls, int top, int width)
{
    const int left = (width - 200) / 2;
    controls.push_back({id_static, ControlKind::static_text, "Acquisition delay (s):", left, top + 2, 90, 8});
    controls.push_back({ACQ_DELAY_ID, ControlKind::edit, nullptr, left + 94, top, 50, 12});
    controls.push_back({id_static, ControlKind::static_text, "Autosave interval (min):", left, top + 18, 90, 8});
    controls.push_back({ACQ_AUTOSAVE_ID, ControlKind::edit, nullptr, left + 94, top + 16, 50, 12});
    const int buttons = top + 38;
    controls.push_back({id_ok, ControlKind::button, "OK", width / 2 - 100, buttons, 60, 14, cs_default});
    controls.push_back({id_cancel, ControlKind::button, "Cancel", width / 2 - 30, buttons, 60, 14});
    controls.push_back(
        {ACQ_RESTORE_DEFAULTS_ID, ControlKind::button, "Restore defaults", width / 2 + 40, buttons, 60, 14});
    controls.push_back({HELP_TITLE_ID, ControlKind::static_text, "", 8, buttons + 22, width - 16, 8});
    controls.push_back({HELP_TEXT_ID, ControlKind::static_text, "", 8, buttons + 32, width - 16, 24});
}

int dialog_height(const std::vector<ControlSpec>& controls)
{
    const ControlSpec& last = controls.back();
    return last.y + last.height + 6;
}

// With the auxiliary rows (debug or development mode).
std::vector<ControlSpec> aux_controls()
{
    std::vector<ControlSpec> controls;
    const int rows_bottom = ROWS_TOP + AUX_CHANNEL_ROWS * ROW_HEIGHT;
    controls.push_back({id_static, ControlKind::group_box, "Auxiliary traces", 6, 6, AUX_WIDTH - 12, rows_bottom});
    for (const COLUMN& column : columns)
        controls.push_back({id_static, ControlKind::static_text, column.heading, column.x, 20, column.width, 8});
    for (int row = 0; row < AUX_CHANNEL_ROWS; ++row) {
        const int first = AUX_ROW_FIRST_ID + AUX_ROW_ID_STEP * row;
        const int y = ROWS_TOP + row * ROW_HEIGHT;
        controls.push_back({first, ControlKind::check_box, "", columns[0].x + 10, y + 1, 12, 10});
        for (int field = 1; field < AUX_ROW_FIELDS; ++field)
            controls.push_back(
                {first + field, ControlKind::edit, nullptr, columns[field].x, y, columns[field].width, 12});
    }
    add_common_controls(controls, rows_bottom + 14, AUX_WIDTH);
    return controls;
}

// Only the delay and the autosave interval.
std::vector<ControlSpec> short_controls()
{
    std::vector<ControlSpec> controls;
    add_common_controls(controls, 8, SHORT_WIDTH);
    return controls;
}

void show_options(UiDialog* dialog)
{
    ACQUISITION_OPTIONS* options = acquisition_options();
    options->to_dialog(dialog, true, false);
    acq_options_enable_aux_rows(dialog);
}

double read_number(UiDialog* dialog, int id, double keep)
{
    char text[64];
    dialog_text(dialog, id, text, sizeof text);
    double value = keep;
    return std::sscanf(text, "%lf", &value) == 1 ? value : keep;
}

void finish(UiDialog* dialog, int result)
{
    dialog_kill_timer(dialog, HELP_TIMER_ID);
    dialog_end(dialog, result);
}

bool acq_options_dialog_proc(UiDialog* dialog, DialogEvent event, int id, int, void*)
{
    switch (event) {
    case DialogEvent::init:
        start_hover_help(dialog);
        place_dialog(dialog, "Acquisition options");
        dialog_set_focus(dialog, id_ok);
        {
            char text[64];
            std::snprintf(text, sizeof text, "%lg", INI_defer_secs);
            dialog_set_text(dialog, ACQ_DELAY_ID, text);
            std::snprintf(text, sizeof text, "%lg", INI_autosave_mins);
            dialog_set_text(dialog, ACQ_AUTOSAVE_ID, text);
        }
        show_options(dialog);
        return true;
    case DialogEvent::timer:
        if (id == HELP_TIMER_ID && dialog_busy_count == 0)
            poll_dialog_help(dialog, acq_options_help, nullptr);
        return true;
    case DialogEvent::command:
        if (dialog_busy_count != 0)
            return true;
        break;
    }
    switch (id) {
    case id_ok: {
        ACQUISITION_OPTIONS* options = acquisition_options();
        options->last_error[0] = '\0';
        if (!options->from_dialog(dialog, nullptr, false)) {
            // The store only prints its refusals: the user sees why the dialog stays open.
            if (options->last_error[0] != '\0')
                ui_message_box(dialog_window(dialog), options->last_error, "Error", mb_ok | mb_icon_error);
            return true;
        }
        INI_defer_secs = read_number(dialog, ACQ_DELAY_ID, INI_defer_secs);
        INI_autosave_mins = read_number(dialog, ACQ_AUTOSAVE_ID, INI_autosave_mins);
        finish(dialog, 1);
        return true;
    }
    case id_cancel:
        finish(dialog, 0);
        return true;
    case ACQ_RESTORE_DEFAULTS_ID:
        reset_acquisition_options();
        show_options(dialog);
        dialog_set_text(dialog, ACQ_DELAY_ID, "0");
        dialog_set_text(dialog, ACQ_AUTOSAVE_ID, "0");
        return true;
    default:
        if (id >= AUX_ROW_FIRST_ID && (id - AUX_ROW_FIRST_ID) % AUX_ROW_ID_STEP == 0 &&
            id < AUX_ROW_FIRST_ID + AUX_CHANNEL_ROWS * AUX_ROW_ID_STEP) {
            acq_options_enable_aux_rows(dialog);
            return true;
        }
        return false;
    }
}

double clamped(double value, double smallest)
{
    if (value < smallest)
        return 0;
    return value > LARGEST_SETTING ? LARGEST_SETTING : value;
}

}  // namespace

int acquisition_options_dialog()
{
    const bool with_aux_rows = INI_debug_mode || dev_mode;
    const std::vector<ControlSpec> controls = with_aux_rows ? aux_controls() : short_controls();
    const DialogSpec spec{"Acquisition options", with_aux_rows ? AUX_WIDTH : SHORT_WIDTH, dialog_height(controls),
                          controls.data(), controls.size()};
    const intptr_t result = dialog_run(spec, kwl_main_window(), acq_options_dialog_proc, nullptr);
    INI_defer_secs = clamped(INI_defer_secs, 0.001);
    INI_autosave_mins = clamped(INI_autosave_mins, 1);
    return result == 1 ? 1 : 0;
}
