// The legend-field dialog, built from a control table in code.
#include "render/plot/legend_fields_dialog.h"

#include "core/app_lock.h"
#include "core/hover_help.h"
#include "core/window_placement.h"
#include "model/attribute_table.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window_geometry.h"
#include "platform/ui/top_window_qt.h"
#include "platform/ui/ui_app.h"
#include "platform/ui/window_geometry.h"
#include "render/plot/legend_fields.h"
#include "settings/settings.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

namespace {


constexpr int HOVER_TIMER = 3;
constexpr int HOVER_TIMER_MS = 100;
constexpr int HOVER_REST_MS = 500;

constexpr int BOXES_PER_COLUMN = 20;
constexpr int MIN_BOX_COLUMNS = 4;
constexpr int MAX_BOX_COLUMNS = 8;
constexpr int BOX_COLUMN_WIDTH = 127;   // dialog units
constexpr int BOX_ROW_HEIGHT = 12;
constexpr int DIALOG_HEIGHT = 327;

// Attributes whose descriptions the hover help leaves out: precisions, internal settings and the
// per-channel settings of multichannel instruments.
constexpr const char* help_exclusions[] = {
    "Input Precision",        "Ref Precision",          "Input Splitter (DUT)",   "CM Servo",
    "Rate Index",             "New record length",      "Ch 4 Freq",              "Ch 4 Auto",
    "Reference ID",           "Clock Oscillator Offset", "Ch 1 Enabled",          "Ch 2 Enabled",
    "Ch 3 Enabled",           "Ch 4 Enabled",           "Ch 1 Type",              "Ch 2 Type",
    "Ch 3 Type",              "Ch 4 Type",              "Ch 1 Freq Mode",         "Ch 2 Freq Mode",
    "Ch 3 Freq Mode",         "Ch 4 Freq Mode",         "Ch 1 Specified Frequency", "Ch 2 Specified Frequency",
    "Ch 3 Specified Frequency", "Ch 4 Specified Frequency", "Ch 1 Rounding",     "Ch 2 Rounding",
    "Ch 3 Rounding",          "Ch 4 Rounding",          "Ch 1 Noise Ref",         "Ch 2 Noise Ref",
    "Ch 3 Noise Ref",         "Ch 4 Noise Ref",         "Ch 1 Stability Ref",     "Ch 2 Stability Ref",
    "Ch 3 Stability Ref",     "Ch 4 Stability Ref",
};

bool help_excluded(const char* name)
{
    return std::any_of(std::begin(help_exclusions), std::end(help_exclusions),
                       [name](const char* excluded) { return std::strcmp(name, excluded) == 0; });
}

struct DIALOG_STATE {
    std::vector<VPVAL*> bound;   // entry of box LEGEND_FIRST_BOX + i
};

// Binds the first entries of the working copy to the boxes and shows their names and bits.
void bind_legend_checkboxes(UiDialog* dialog, DIALOG_STATE& state)
{
    std::lock_guard lock(app_lock);
    state.bound.clear();
    for (VPVAL* entry = legend_params_edit.first(); entry != nullptr && state.bound.size() < LEGEND_BOX_COUNT;
         entry = legend_params_edit.next(entry))
        state.bound.push_back(entry);
    for (int i = 0; i < LEGEND_BOX_COUNT; ++i) {
        const int id = LEGEND_FIRST_BOX + i;
        const bool used = static_cast<size_t>(i) < state.bound.size();
        dialog_show(dialog, id, used);
        dialog_enable(dialog, id, used);
        if (used) {
            dialog_set_text(dialog, id, state.bound[i]->name);
            dialog_set_check(dialog, id, (state.bound[i]->id & LEGEND_SHOWN) != 0);
        }
    }
}

void read_legend_checkboxes(UiDialog* dialog, DIALOG_STATE& state)
{
    {
        std::lock_guard lock(app_lock);
        for (size_t i = 0; i < state.bound.size(); ++i) {
            VPVAL* entry = state.bound[i];
            if (dialog_check(dialog, LEGEND_FIRST_BOX + static_cast<int>(i)) != 0)
                entry->id |= LEGEND_SHOWN;
            else
                entry->id &= ~LEGEND_SHOWN;
        }
    }
    rebuild_legend_fields(true);
}

// Hides every bound field when any is shown, else shows them all.
void clear_or_reset(UiDialog* dialog, DIALOG_STATE& state)
{
    {
        std::lock_guard lock(app_lock);
        const bool any_shown = std::any_of(state.bound.begin(), state.bound.end(),
                                           [](const VPVAL* entry) { return (entry->id & LEGEND_SHOWN) != 0; });
        for (size_t i = 0; i < state.bound.size(); ++i) {
            VPVAL* entry = state.bound[i];
            entry->id = any_shown ? (entry->id & ~LEGEND_SHOWN) : (entry->id | LEGEND_SHOWN);
            dialog_set_check(dialog, LEGEND_FIRST_BOX + static_cast<int>(i), !any_shown);
        }
    }
    rebuild_legend_fields(true);
}

void commit_to_master(const DIALOG_STATE& state)
{
    std::lock_guard lock(app_lock);
    for (const VPVAL* entry : state.bound) {
        if (VPVAL* master = legend_params.find(entry->name))
            master->id = (master->id & ~LEGEND_SHOWN) | (entry->id & LEGEND_SHOWN);
    }
}

// The working copy: the master entry of each offered field, in the order offered.
void fill_edit_copy()
{
    std::lock_guard lock(app_lock);
    legend_params_edit.clear();
    for (const VPVAL* field = legend_visible_fields.first(); field != nullptr;
         field = legend_visible_fields.next(field)) {
        const VPVAL* master = legend_params.find(field->name);
        if (master == nullptr)
            continue;
        if (VPVAL* copy = legend_params_edit.addstr(master->name, nullptr, "", master->id, 0)) {
            copy->type = master->type;
            copy->set_text(master->str());
        }
    }
    sort_legend_edit_list();
}

bool legend_fields_dialog_proc(UiDialog* dialog, DialogEvent event, int id, int code, void* user)
{
    auto& state = *static_cast<DIALOG_STATE*>(user);
    switch (event) {
    case DialogEvent::init:
        center_window(dialog_window(dialog), ui_window_parent(dialog_window(dialog)));
        fill_edit_copy();
        bind_legend_checkboxes(dialog, state);
        reset_hover_help();
        dialog_set_timer(dialog, HOVER_TIMER, HOVER_TIMER_MS);
        dialog_set_focus(dialog, id_ok);
        return true;
    case DialogEvent::timer:
        if (id == HOVER_TIMER)
            poll_hover_help(dialog, legend_fields_help, HOVER_REST_MS, &state, 0, nullptr, 0);
        return true;
    case DialogEvent::command:
        if (code != notify_clicked)
            return false;
        if (id >= LEGEND_FIRST_BOX && id < LEGEND_FIRST_BOX + LEGEND_BOX_COUNT) {
            read_legend_checkboxes(dialog, state);
            return true;
        }
        switch (id) {
        case LEGEND_CLEAR_RESET:
            clear_or_reset(dialog, state);
            return true;
        case LEGEND_ALPHA_ORDER:
        case LEGEND_TABLE_ORDER:
            INI_legend_sort_alpha = id == LEGEND_ALPHA_ORDER;
            sort_legend_edit_list();
            bind_legend_checkboxes(dialog, state);
            return true;
        case id_ok:
            dialog_kill_timer(dialog, HOVER_TIMER);
            commit_to_master(state);
            dialog_end(dialog, 1);
            return true;
        case id_cancel:
            dialog_kill_timer(dialog, HOVER_TIMER);
            dialog_end(dialog, 0);
            return true;
        default:
            return false;
        }
    }
    return false;
}

// The control table: one column of twenty boxes per 127 dialog units, the buttons and the two
// help fields below them.
std::vector<ControlSpec> dialog_controls(int columns)
{
    std::vector<ControlSpec> controls;
    for (int i = 0; i < LEGEND_BOX_COUNT; ++i) {
        controls.push_back({LEGEND_FIRST_BOX + i, ControlKind::check_box, "", 7 + BOX_COLUMN_WIDTH * (i / BOXES_PER_COLUMN),
                            5 + BOX_ROW_HEIGHT * (i % BOXES_PER_COLUMN), BOX_COLUMN_WIDTH - 4, 10,
                            cs_hidden | cs_disabled});
    }
    const int width = 10 + BOX_COLUMN_WIDTH * columns;
    const int button_y = 255;
    controls.push_back({LEGEND_CLEAR_RESET, ControlKind::button, "Clear/reset", 7, button_y, 60, 14});
    controls.push_back({LEGEND_ALPHA_ORDER, ControlKind::button, "Alpha order", 72, button_y, 60, 14});
    controls.push_back({LEGEND_TABLE_ORDER, ControlKind::button, "Left-right order", 137, button_y, 70, 14});
    controls.push_back({id_ok, ControlKind::button, "OK", width - 117, button_y, 50, 14, cs_default});
    controls.push_back({id_cancel, ControlKind::button, "Cancel", width - 62, button_y, 50, 14});
    controls.push_back({LEGEND_HELP_TITLE, ControlKind::static_text, "", 7, 276, width - 14, 10});
    controls.push_back({LEGEND_HELP_TEXT, ControlKind::static_text, "Static help text goes here", 7, 289, width - 14, 32});
    return controls;
}

}  // namespace

void sort_legend_edit_list()
{
    std::lock_guard lock(app_lock);
    const bool saved = sort_by_name_only;
    sort_by_name_only = INI_legend_sort_alpha;
    legend_params_edit.sort(0);
    sort_by_name_only = saved;
}

const char* legend_field_description(const std::string& name)
{
    for (const ATTRIBUTE_INFO& attribute : attribute_table) {
        if (name == attribute.name)
            return help_excluded(attribute.name) ? nullptr : attribute.description;
    }
    return nullptr;
}

void legend_fields_help(void*, UiDialog* dialog, int control_id)
{
    static constexpr struct {
        int id;
        const char* title;
        const char* text;
    } button_help[] = {
        {id_ok, "OK", "Keep the selected fields"},
        {id_cancel, "Cancel", "Leave the legend as it was"},
        {LEGEND_CLEAR_RESET, "Clear/reset all selections", "Hide every field, or show every field when none is shown"},
        {LEGEND_ALPHA_ORDER, "Sort entries alphabetically", "List the fields by name"},
        {LEGEND_TABLE_ORDER, "Sort entries in table order", "List the fields in the order of the legend's columns"},
    };
    for (const auto& help : button_help) {
        if (help.id == control_id) {
            dialog_set_text(dialog, LEGEND_HELP_TITLE, help.title);
            dialog_set_text(dialog, LEGEND_HELP_TEXT, help.text);
            return;
        }
    }
    if (control_id < LEGEND_FIRST_BOX || control_id >= LEGEND_FIRST_BOX + LEGEND_BOX_COUNT)
        return;
    const std::string name = dialog_text(dialog, control_id);
    const char* description = legend_field_description(name);
    dialog_set_text(dialog, LEGEND_HELP_TITLE, name.c_str());
    dialog_set_text(dialog, LEGEND_HELP_TEXT, description != nullptr ? description : "No help available");
}

int legend_fields_dialog()
{
    int offered = 0;
    {
        std::lock_guard lock(app_lock);
        offered = legend_visible_fields.count();
    }
    const int columns = std::clamp(offered / BOXES_PER_COLUMN + 1, MIN_BOX_COLUMNS, MAX_BOX_COLUMNS);
    const std::vector<ControlSpec> controls = dialog_controls(columns);
    const DialogSpec spec = {"Show/hide legend table fields", 10 + BOX_COLUMN_WIDTH * columns, DIALOG_HEIGHT,
                             controls.data(), controls.size()};
    DIALOG_STATE state;
    const intptr_t result = dialog_run(spec, ui::top_window_handle(), legend_fields_dialog_proc, &state);
    rebuild_legend_fields(false);
    return result == 1 ? 1 : 0;
}
