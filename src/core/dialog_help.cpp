#include "core/dialog_help.h"

#include "core/window_placement.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window_geometry.h"

int dialog_busy_count = 0;

void show_help_topic(UiDialog* dialog, const HELP_TOPIC* topics, int topic_count, int control_id)
{
    for (int i = 0; i < topic_count; i++) {
        if (control_id >= topics[i].first_id && control_id <= topics[i].last_id) {
            dialog_set_text(dialog, HELP_TITLE_ID, topics[i].title);
            dialog_set_text(dialog, HELP_TEXT_ID, topics[i].text);
            return;
        }
    }
    dialog_set_text(dialog, HELP_TITLE_ID, "Help");
    dialog_set_text(dialog, HELP_TEXT_ID, "No help available");
}

void start_hover_help(UiDialog* dialog)
{
    reset_hover_help();
    dialog_set_timer(dialog, HELP_TIMER_ID, HELP_TIMER_MS);
}

void place_dialog(UiDialog* dialog, const char* title)
{
    UiWindow* window = dialog_window(dialog);
    center_window(window, ui_window_parent(window));
    dialog_set_title(dialog, title);
}

void poll_dialog_help(UiDialog* dialog, HoverHelpCallback callback, void* user)
{
    dialog_busy_count++;
    poll_hover_help(dialog, callback, HELP_REST_MS, user, 0, nullptr, 0);
    dialog_busy_count--;
}
