#include "shell/cursor_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "core/dialog_help.h"
#include "core/reporting.h"
#include "platform/ui/dialog.h"
#include "platform/ui/top_window_qt.h"
#include "settings/settings.h"
#include "settings/settings_table.h"

namespace {

constexpr int LOWER_LIMIT = 1656;
constexpr int UPPER_LIMIT = 1657;
constexpr int SPOT_TIME = 1658;
constexpr int SPOT_TAU = 1659;
constexpr int SPOT_OFFSET = 1660;

const ControlSpec controls[] = {
    {id_static, ControlKind::static_text, "Noise integration from (Hz):", 7, 9, 110, 10},
    {LOWER_LIMIT, ControlKind::edit, "", 120, 7, 70, 14},
    {id_static, ControlKind::static_text, "to (Hz):", 197, 9, 30, 10},
    {UPPER_LIMIT, ControlKind::edit, "", 230, 7, 70, 14},
    {id_static, ControlKind::static_text, "Noise spot offset (Hz):", 7, 27, 110, 10},
    {SPOT_OFFSET, ControlKind::edit, "", 120, 25, 70, 14},
    {id_static, ControlKind::static_text, "Time spot (seconds):", 7, 45, 110, 10},
    {SPOT_TIME, ControlKind::edit, "", 120, 43, 70, 14},
    {id_static, ControlKind::static_text, "Tau spot (seconds):", 7, 63, 110, 10},
    {SPOT_TAU, ControlKind::edit, "", 120, 61, 70, 14},
    {id_ok, ControlKind::button, "OK", 195, 82, 50, 14, cs_default},
    {id_cancel, ControlKind::button, "Cancel", 250, 82, 50, 14},
    {HELP_TITLE_ID, ControlKind::static_text, "", 7, 104, 293, 10},
    {HELP_TEXT_ID, ControlKind::static_text, "Static help text goes here", 7, 116, 293, 40},
};

// The cursor positions the dialog and the script functions leave; a click in a view may place a
// cursor beyond them, as far as varnex.ini keeps it.
constexpr double CURSOR_LOWEST_OFFSET_HZ = 0.001, CURSOR_HIGHEST_OFFSET_HZ = 1e8;
constexpr double CURSOR_SHORTEST_TAU_S = 1e-9, CURSOR_LONGEST_TAU_S = 1e9;
constexpr double CURSOR_LATEST_TIME_S = 1e12;

const HELP_TOPIC help[] = {
    {id_ok, id_ok, "OK", "Moves the cursors to the positions entered."},
    {id_cancel, id_cancel, "Cancel", "Leaves the cursors where they were."},
    {LOWER_LIMIT, UPPER_LIMIT, "Noise integration cursors",
     "The offset range, in Hz, over which phase and AM noise are integrated for the integrated-noise fields of "
     "the legend."},
    {SPOT_TIME, SPOT_TIME, "Time spot cursor",
     "The time, in seconds from the start of the record, at which the phase and frequency views read their "
     "spot values. A click on the graph also places it."},
    {SPOT_TAU, SPOT_TAU, "Tau spot cursor", "The tau, in seconds, at which the deviation views read their spot values."},
    {SPOT_OFFSET, SPOT_OFFSET, "Noise spot cursor",
     "The offset frequency, in Hz, at which the phase and AM noise views read their spot values."},
};

void show_number(UiDialog* dialog, int id, double value, bool scientific)
{
    char text[64];
    if (scientific)
        std::snprintf(text, sizeof text, "%lE", value);
    else if (std::fabs(value - std::round(value)) < 1e-20)
        std::snprintf(text, sizeof text, "%.0lf", value);
    else
        std::snprintf(text, sizeof text, "%lf", value);
    dialog_set_text(dialog, id, text);
}

// Unreadable text, and text that reads as no number, counts as 0.
double read_number(UiDialog* dialog, int id)
{
    char text[256];
    dialog_text(dialog, id, text, sizeof text);
    double value = 0;
    if (std::sscanf(text, "%lf", &value) != 1 || std::isnan(value))
        return 0;
    return value;
}

void cursor_dialog_help(void*, UiDialog* dialog, int id)
{
    show_help_topic(dialog, help, static_cast<int>(std::size(help)), id);
}

bool cursor_dialog_proc(UiDialog* dialog, DialogEvent event, int id, int, void*)
{
    switch (event) {
    case DialogEvent::init:
        place_dialog(dialog, "Spot and integration cursor positions");
        start_hover_help(dialog);
        show_number(dialog, LOWER_LIMIT, INI_lower_int_offset, false);
        show_number(dialog, UPPER_LIMIT, INI_upper_int_offset, false);
        show_number(dialog, SPOT_OFFSET, INI_spot_offset, false);
        show_number(dialog, SPOT_TIME, INI_spot_time, false);
        show_number(dialog, SPOT_TAU, INI_spot_tau, INI_tau_label_exp != 0);
        dialog_set_focus(dialog, SPOT_TIME);
        return true;
    case DialogEvent::timer:
        if (id == HELP_TIMER_ID && dialog_busy_count == 0)
            poll_dialog_help(dialog, cursor_dialog_help, nullptr);
        return true;
    case DialogEvent::command:
        if (dialog_busy_count != 0)
            return true;
        if (id == id_cancel) {
            dialog_kill_timer(dialog, HELP_TIMER_ID);
            dialog_end(dialog, 0);
        } else if (id == id_ok) {
            const double time = read_number(dialog, SPOT_TIME);
            if (std::fabs(time - INI_spot_time) > 1e-4) {
                INI_time_from_mouse = false;
                VX_debug_printf("Spot time changed\n");
            }
            INI_lower_int_offset = read_number(dialog, LOWER_LIMIT);
            INI_upper_int_offset = read_number(dialog, UPPER_LIMIT);
            INI_spot_offset = read_number(dialog, SPOT_OFFSET);
            INI_spot_time = time;
            INI_spot_tau = read_number(dialog, SPOT_TAU);
            dialog_kill_timer(dialog, HELP_TIMER_ID);
            dialog_end(dialog, 1);
        }
        return true;
    }
    return false;
}

}  // namespace

void clamp_cursor_settings()
{
    INI_lower_int_offset = std::clamp(INI_lower_int_offset, CURSOR_LOWEST_OFFSET_HZ, CURSOR_HIGHEST_OFFSET_HZ);
    INI_upper_int_offset = std::clamp(INI_upper_int_offset, CURSOR_LOWEST_OFFSET_HZ, CURSOR_HIGHEST_OFFSET_HZ);
    order_integration_offsets();
    INI_spot_offset = std::clamp(INI_spot_offset, CURSOR_LOWEST_OFFSET_HZ, CURSOR_HIGHEST_OFFSET_HZ);
    INI_spot_tau = std::clamp(INI_spot_tau, CURSOR_SHORTEST_TAU_S, CURSOR_LONGEST_TAU_S);
    INI_spot_time = std::clamp(INI_spot_time, 0.0, CURSOR_LATEST_TIME_S);
}

void cursor_positions_dialog()
{
    clamp_cursor_settings();
    const DialogSpec spec = {"Spot and integration cursor positions", 307, 160, controls, std::size(controls)};
    dialog_run(spec, ui::top_window_handle(), cursor_dialog_proc, nullptr);
    clamp_cursor_settings();
}
