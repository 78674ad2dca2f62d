#include "shell/script_box_dialog.h"

#include "core/reporting.h"
#include "platform/ui/dialog.h"
#include "render/window_layer.h"

#include <vector>

namespace {

constexpr int FIRST_BUTTON = 1200;   // buttons 1200 to 1204
constexpr int TEXT_FIELD = 1205;
constexpr int MESSAGE = 1066;
constexpr int HELP_TITLE = 1065;
constexpr int BOX_WIDTH = 330;
constexpr int BUTTON_WIDTH = 60;
constexpr int BUTTON_GAP = 6;

// The buttons each count shows, as control offsets from FIRST_BUTTON, left to right: 1 the middle
// one, 2 the second and fourth, 3 the second to fourth, 4 the first four, 5 all.
constexpr int BUTTON_LAYOUT[SCRIPT_BOX_MAX_BUTTONS][SCRIPT_BOX_MAX_BUTTONS] = {
    {2, -1, -1, -1, -1}, {1, 3, -1, -1, -1}, {1, 2, 3, -1, -1}, {0, 1, 2, 3, -1}, {0, 1, 2, 3, 4},
};

bool script_box_dialog_proc(UiDialog* dialog, DialogEvent event, int id, int, void* user)
{
    SCRIPT_BOX& box = *static_cast<SCRIPT_BOX*>(user);
    if (event == DialogEvent::init) {
        dialog_set_title(dialog, box.caption);
        dialog_set_text(dialog, MESSAGE, box.message);
        dialog_set_text(dialog, TEXT_FIELD, box.edit_text);
        dialog_set_text(dialog, HELP_TITLE, "");
        for (int b = 0; b < SCRIPT_BOX_MAX_BUTTONS; ++b) {
            const int index = box.button_map[b];
            dialog_show(dialog, FIRST_BUTTON + b, index >= 0);
            if (index >= 0)
                dialog_set_text(dialog, FIRST_BUTTON + b, box.button_text[index]);
        }
        dialog_set_focus(dialog, FIRST_BUTTON);
        return true;
    }
    if (event != DialogEvent::command)
        return false;
    const int b = id - FIRST_BUTTON;
    if (b < 0 || b >= SCRIPT_BOX_MAX_BUTTONS || box.button_map[b] < 0)
        return true;   // the box ends only through one of its buttons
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
    for (int& index : box.button_map)
        index = -1;
    for (int i = 0; i < box.button_count; ++i)
        box.button_map[BUTTON_LAYOUT[box.button_count - 1][i]] = i;

    const int buttons_y = 62 + (with_text ? 18 : 0);
    std::vector<ControlSpec> controls = {
        {MESSAGE, ControlKind::static_text, "", 8, 8, BOX_WIDTH - 16, 48},
        {HELP_TITLE, ControlKind::static_text, "", 8, buttons_y + 20, BOX_WIDTH - 16, 10},
    };
    if (with_text)
        controls.push_back({TEXT_FIELD, ControlKind::edit, "", 8, 58, BOX_WIDTH - 16, 12});
    for (int b = 0; b < SCRIPT_BOX_MAX_BUTTONS; ++b)
        controls.push_back({FIRST_BUTTON + b, ControlKind::button, "", 8 + b * (BUTTON_WIDTH + BUTTON_GAP), buttons_y,
                            BUTTON_WIDTH, 14, b == 0 ? cs_default : cs_none});
    const DialogSpec spec = {box.caption, BOX_WIDTH, buttons_y + 34, controls.data(), controls.size()};
    return static_cast<int>(dialog_run(spec, kwl_main_window(), script_box_dialog_proc, &box));
}
