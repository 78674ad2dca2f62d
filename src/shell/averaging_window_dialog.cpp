#include "shell/averaging_window_dialog.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "core/dialog_help.h"
#include "core/reporting.h"
#include "model/development_mode.h"
#include "platform/ui/dialog.h"
#include "platform/ui/top_window_qt.h"
#include "shell/menu_bar.h"
#include "settings/settings.h"
#include "shell/shell_flags.h"

namespace {

constexpr int AVERAGING_EDIT = 1000;

const ControlSpec controls[] = {
    {id_static, ControlKind::static_text, "Averaging window (seconds):", 7, 9, 100, 10},
    {AVERAGING_EDIT, ControlKind::edit, "", 110, 7, 70, 14},
    {id_ok, ControlKind::button, "OK", 75, 28, 50, 14, cs_default},
    {id_cancel, ControlKind::button, "Cancel", 130, 28, 50, 14},
    {HELP_TITLE_ID, ControlKind::static_text, "", 7, 50, 173, 10},
    {HELP_TEXT_ID, ControlKind::static_text, "Static help text goes here", 7, 62, 173, 40},
};

const HELP_TOPIC help[] = {
    {AVERAGING_EDIT, AVERAGING_EDIT, "Averaging window",
     "Specifies the duration of the averaging window, in seconds, that will be applied to phase and frequency "
     "traces.\n\nUse 0 to select per-pixel averaging (the default)."},
};

void apply_service_words(const char* text)
{
    if (strcasestr(text, "xk5")) {
        INI_test_flag = true;
        load_logo_bitmap(true);
    } else if (strcasestr(text, "xj8")) {
        INI_test_flag = false;
        load_logo_bitmap(false);
    }
    if (strcasestr(text, "wobbler")) {
        dev_mode = !dev_mode;
        if (dev_mode) {
            std::snprintf(INI_service_string, sizeof INI_service_string, "%s", text);
            VX_status_printf("Devel mode on");
        } else {
            INI_service_string[0] = '\0';
            VX_status_printf("Devel mode off");
        }
        menu_rebuild_request = 1;
    }
}

bool averaging_window_dialog_proc(UiDialog* dialog, DialogEvent event, int id, int, void*)
{
    if (event == DialogEvent::init) {
        place_dialog(dialog, "Averaging window");
        char text[64];
        std::snprintf(text, sizeof text, "%lg", INI_avg_secs);
        dialog_set_text(dialog, AVERAGING_EDIT, text);
        return true;
    }
    if (event != DialogEvent::command)
        return false;
    show_help_topic(dialog, help, static_cast<int>(std::size(help)), id);
    if (id == id_cancel) {
        dialog_end(dialog, 0);
        return true;
    }
    if (id != id_ok)
        return true;
    char text[512];
    dialog_text(dialog, AVERAGING_EDIT, text, sizeof text);
    double seconds = 0;
    if (std::sscanf(text, "%lf", &seconds) == 1)
        INI_avg_secs = seconds;
    else
        apply_service_words(text);
    dialog_end(dialog, 1);
    return true;
}

}  // namespace

bool run_averaging_window_dialog()
{
    const DialogSpec spec = {"Averaging window", 187, 108, controls, std::size(controls)};
    return dialog_run(spec, ui::top_window_handle(), averaging_window_dialog_proc, nullptr) == 1;
}
