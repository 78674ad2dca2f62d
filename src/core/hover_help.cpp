#include "core/hover_help.h"

#include <climits>
#include <cstdint>

#include "platform/sys/clocks.h"
#include "platform/ui/dialog.h"

namespace {

struct HoverState {
    int cursor_x = INT_MIN;
    int cursor_y = INT_MIN;
    int64_t moved_ms = 0;
    int combo_selection = INT_MIN;
    int focused = 0;
    int candidate = 0;
    int64_t candidate_ms = 0;
    int reported = 0;
    int64_t reported_ms = INT64_MIN;
};

HoverState state;

void report(HoverState& s, HoverHelpCallback callback, void* user, UiDialog* dialog, int id,
            int64_t now)
{
    s.reported = id;
    s.reported_ms = now;
    callback(user, dialog, id);
}

}  // namespace

void reset_hover_help()
{
    state = HoverState{};
}

void poll_hover_help(UiDialog* dialog, HoverHelpCallback callback, int delay_ms, void* user,
                     int covering_id, UiDialog* search_dialog, int combo_id)
{
    if (!dialog || !callback || !dialog_is_foreground(dialog))
        return;
    HoverState& s = state;
    const int64_t now = monotonic_ms();
    int x = 0;
    int y = 0;
    ui_cursor_position(&x, &y);
    if (x != s.cursor_x || y != s.cursor_y) {
        s.cursor_x = x;
        s.cursor_y = y;
        s.moved_ms = now;
    }

    const int focused = dialog_focus_id(dialog);
    bool focus_changed = focused != s.focused;
    if (combo_id != 0 && focused == combo_id) {
        const int selection = dialog_selection(dialog, combo_id);
        if (selection != s.combo_selection) {
            s.combo_selection = selection;
            focus_changed = true;
        }
    }
    if (focus_changed) {
        s.focused = focused;
        s.candidate = focused;
        s.candidate_ms = now;
        if (focused != 0)
            report(s, callback, user, dialog, focused, now);
        return;
    }

    if (s.moved_ms <= s.reported_ms)
        return;
    int id = dialog_control_at(dialog, x, y);
    if (id != 0 && id == covering_id && search_dialog)
        id = dialog_control_at(search_dialog, x, y);
    if (id == 0 || id == s.reported)
        return;
    if (id != s.candidate) {
        s.candidate = id;
        s.candidate_ms = now;
    }
    if (now - s.candidate_ms >= delay_ms)
        report(s, callback, user, dialog, id, now);
}
