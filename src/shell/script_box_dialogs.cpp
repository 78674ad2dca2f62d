#include "shell/script_box_dialogs.h"

#include "core/assertion.h"
#include "platform/ui/dialog.h"
#include "render/window_layer.h"

#include <vector>

namespace {

constexpr int BOX_WIDTH = 330;
constexpr int BUTTON_WIDTH = 60;
constexpr int BUTTON_GAP = 6;

struct BOX_STATE {
    SCRIPT_BOX* box;
    bool has_field;
    int shown[SCRIPT_BOX_MAX_BUTTONS];   // per button control: the index of its text, -1 hidden
};

// The controls that show the texts of a box with the count of buttons: 1 the middle one, 2 the
// second and fourth, 3 the second to fourth, 4 the first four, 5 all.
void lay_out_buttons(int count, int* shown)
{
    static const int layouts[SCRIPT_BOX_MAX_BUTTONS][SCRIPT_BOX_MAX_BUTTONS] = {
        {-1, -1, 0, -1, -1}, {-1, 0, -1, 1, -1}, {-1, 0, 1, 2, -1}, {0, 1, 2, 3, -1}, {0, 1, 2, 3, 4}};
    VX_ASSERT(count >= 1 && count <= SCRIPT_BOX_MAX_BUTTONS);
    for (int i = 0; i < SCRIPT_BOX_MAX_BUTTONS; ++i)
        shown[i] = layouts[count - 1][i];
}

bool script_box_dialog_proc(UiDialog* dialog, DialogEvent event, int id, int, void* user)
{
    auto* state = static_cast<BOX_STATE*>(user);
    SCRIPT_BOX& box = *state->box;
    if (event == DialogEvent::init) {
        dialog_set_title(dialog, box.caption.c_str());
        dialog_set_text(dialog, SCRIPT_BOX_MESSAGE, box.message.c_str());
        if (state->has_field)
            dialog_set_text(dialog, SCRIPT_BOX_FIELD, box.edit_text.c_str());
        dialog_set_text(dialog, SCRIPT_BOX_HELP, "");
        lay_out_buttons(box.button_count, state->shown);
        for (int i = 0; i < SCRIPT_BOX_MAX_BUTTONS; ++i) {
            const int text = state->shown[i];
            dialog_show(dialog, SCRIPT_BOX_FIRST_BUTTON + i, text >= 0);
            if (text >= 0)
                dialog_set_text(dialog, SCRIPT_BOX_FIRST_BUTTON + i, box.buttons[text].c_str());
        }
        dialog_set_focus(dialog, SCRIPT_BOX_FIRST_BUTTON);
        return true;
    }
    if (event != DialogEvent::command)
        return false;
    const int button = id - SCRIPT_BOX_FIRST_BUTTON;
    if (button < 0 || button >= SCRIPT_BOX_MAX_BUTTONS || state->shown[button] < 0)
        return true;   // the box ends only through one of its buttons
    if (state->has_field) {
        char text[1024];
        dialog_text(dialog, SCRIPT_BOX_FIELD, text, sizeof text);
        box.edit_text = text;
    }
    dialog_end(dialog, state->shown[button]);
    return true;
}

}  // namespace

int run_script_box_dialog(int dialog, SCRIPT_BOX& box)
{
    const bool has_field = dialog == SCRIPT_STRING_DIALOG;
    const int field_height = has_field ? 18 : 0;
    const int buttons_y = 62 + field_height;
    std::vector<ControlSpec> controls = {
        {SCRIPT_BOX_MESSAGE, ControlKind::static_text, "", 8, 8, BOX_WIDTH - 16, 48},
        {SCRIPT_BOX_HELP, ControlKind::static_text, "", 8, buttons_y + 20, BOX_WIDTH - 16, 10},
    };
    if (has_field)
        controls.push_back({SCRIPT_BOX_FIELD, ControlKind::edit, "", 8, 58, BOX_WIDTH - 16, 12});
    for (int i = 0; i < SCRIPT_BOX_MAX_BUTTONS; ++i)
        controls.push_back({SCRIPT_BOX_FIRST_BUTTON + i, ControlKind::button, "",
                            8 + i * (BUTTON_WIDTH + BUTTON_GAP), buttons_y, BUTTON_WIDTH, 14});
    const DialogSpec spec = {box.caption.c_str(), BOX_WIDTH, buttons_y + 34, controls.data(), controls.size()};
    BOX_STATE state = {&box, has_field, {-1, -1, -1, -1, -1}};
    return static_cast<int>(dialog_run(spec, kwl_main_window(), script_box_dialog_proc, &state));
}
