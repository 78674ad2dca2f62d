#include "shell/help_dialogs.h"

#include "core/hover_help.h"
#include "core/window_placement.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window_geometry.h"

namespace {

constexpr int HELP_TIMER = 3;
constexpr int HELP_TIMER_MS = 100;
constexpr int HELP_REST_MS = 500;

void help_callback(void* user, UiDialog* dialog, int control_id)
{
    show_control_help(dialog, *static_cast<const HELP_TABLE*>(user), control_id);
}

}  // namespace

int dialog_busy_count = 0;

void show_control_help(UiDialog* dialog, const HELP_TABLE& table, int control_id)
{
    for (size_t i = 0; i < table.count; ++i) {
        if (table.entries[i].id == control_id) {
            dialog_set_text(dialog, HELP_TITLE_ID, table.entries[i].title);
            dialog_set_text(dialog, HELP_TEXT_ID, table.entries[i].text);
            return;
        }
    }
    dialog_set_text(dialog, HELP_TITLE_ID, "Help");
    dialog_set_text(dialog, HELP_TEXT_ID, "No help available");
}

void start_help_dialog(UiDialog* dialog, const char* title, int focus_id)
{
    center_window(dialog_window(dialog), ui_window_parent(dialog_window(dialog)));
    dialog_set_title(dialog, title);
    reset_hover_help();
    dialog_set_timer(dialog, HELP_TIMER, HELP_TIMER_MS);
    dialog_set_focus(dialog, focus_id);
}

void poll_help_timer(UiDialog* dialog, int timer_id, const HELP_TABLE* table)
{
    if (timer_id != HELP_TIMER)
        return;
    ++dialog_busy_count;
    poll_hover_help(dialog, help_callback, HELP_REST_MS, const_cast<HELP_TABLE*>(table), 0, nullptr, 0);
    --dialog_busy_count;
}

void end_help_dialog(UiDialog* dialog, intptr_t result)
{
    dialog_kill_timer(dialog, HELP_TIMER);
    dialog_end(dialog, result);
}
