#include "shell/script_box_dialog.h"

#include <cstdio>
#include <iterator>
#include <vector>

#include "core/dialog_help.h"
#include "core/reporting.h"
#include "platform/ui/dialog.h"
#include "platform/ui/top_window_qt.h"

namespace {

constexpr int FIRST_BUTTON = 1200;
constexpr int TEXT_FIELD = 1205;

// The buttons each count shows, as control offsets from FIRST_BUTTON, left to right.
constexpr int BUTTON_LAYOUT[SCRIPT_BOX_MAX_BUTTONS][SCRIPT_BOX_MAX_BUTTONS] = {
    {2, -1, -1, -1, -1},
    {1, 3, -1, -1, -1},
    {1, 2, 3, -1, -1},
    {0, 1, 2, 3, -1},
    {0, 1, 2, 3, 4},
};

void lay_out_buttons(UiDialog* dialog, SCRIPT_BOX& box)
{
    for (int& index : box.button_map)
        index = -1;
    for (int i = 0; i < box.button_count; i++)
        box.button_map[BUTTON_LAYOUT[box.button_count - 1][i]] = i;
    for (int b = 0; b < SCRIPT_BOX_MAX_BUTTONS; b++) {
        const int index = box.button_map[b];
        dialog_show(dialog, FIRST_BUTTON + b, index >= 0);
        if (index >= 0)
            dialog_set_text(dialog, FIRST_BUTTON + b, box.button_text[index]);
    }
}

bool script_box_dialog_proc(UiDialog* dialog, DialogEvent event, int id, int, void* user)
{
    SCRIPT_BOX& box = *static_cast<SCRIPT_BOX*>(user);
    if (event == DialogEvent::init) {
        place_dialog(dialog, box.caption);
        dialog_set_text(dialog, HELP_TEXT_ID, box.message);
        dialog_set_text(dialog, TEXT_FIELD, box.edit_text);
        dialog_set_text(dialog, HELP_TITLE_ID, "");
        lay_out_buttons(dialog, box);
        dialog_set_focus(dialog, FIRST_BUTTON);
        return true;
    }
    if (event != DialogEvent::command)
        return false;
    if (id == id_cancel) {
        dialog_end(dialog, -1);
        return true;
    }
    const int b = id - FIRST_BUTTON;
    if (b < 0 || b >= SCRIPT_BOX_MAX_BUTTONS || box.button_map[b] < 0)
        return false;
    if (dialog_has_control(dialog, TEXT_FIELD))
        dialog_text(dialog, TEXT_FIELD, box.edit_text, sizeof box.edit_text);
    dialog_end(dialog, box.button_map[b]);
    return true;
}

}  // namespace

int run_script_box(SCRIPT_BOX& box, bool with_text)
{
    if (box.button_count < 1 || box.button_count > SCRIPT_BOX_MAX_BUTTONS) {
        VX_failure_printf("Script box with %d buttons", box.button_count);
        return -1;
    }
    std::vector<ControlSpec> controls = {
        {HELP_TITLE_ID, ControlKind::static_text, "", 7, 7, 286, 10},
        {HELP_TEXT_ID, ControlKind::static_text, "Static help text goes here", 7, 19, 286, 50},
    };
    int y = 74;
    if (with_text) {
        controls.push_back({TEXT_FIELD, ControlKind::edit, "", 7, y, 286, 14});
        y += 20;
    }
    for (int b = 0; b < SCRIPT_BOX_MAX_BUTTONS; b++)
        controls.push_back({FIRST_BUTTON + b, ControlKind::button, "", 7 + 58 * b, y, 54, 14, b == 0 ? cs_default : cs_none});
    const DialogSpec spec = {box.caption, 300, y + 21, controls.data(), controls.size()};
    return static_cast<int>(dialog_run(spec, ui::top_window_handle(), script_box_dialog_proc, &box));
}
