// Modal dialogs built from a control table and addressed by control ID.
//
// A dialog is declared as a table of controls (ID, kind, caption, position and size in dialog
// units: a quarter of the dialog font's average character width horizontally, an eighth of its
// height vertically) and run modally with dialog_run. Its procedure is called on the GUI thread
// with DialogEvent::init once the controls exist, with DialogEvent::command when the user acts
// on a control (the control's ID and a notification code) and with DialogEvent::timer for each
// tick of a dialog timer. The procedure ends the dialog with dialog_end; a command of id_ok or
// id_cancel that the procedure does not handle ends it with that ID. Escape and the window's
// close button send the command id_cancel.
//
// A tab control holds tabs as items; its pages are child dialogs made from control tables of
// their own, each with its own procedure, placed over the tab control's display area. A picture
// control is painted by the program through a callback.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct UiWindow;
struct UiDialog;
namespace gfx {
class Surface;
}

// Control IDs of the standard buttons, also the answers of message boxes.
inline constexpr int id_ok = 1;
inline constexpr int id_cancel = 2;
inline constexpr int id_yes = 6;
inline constexpr int id_no = 7;
// ID of decorative controls that are never addressed.
inline constexpr int id_static = -1;

enum class ControlKind { static_text, edit, check_box, radio, button, combo_box, list, group_box, tab_control, picture,
                         progress_bar };

// Style bits of a control.
enum ControlStyle : unsigned {
    cs_none = 0,
    cs_default = 1u << 0,      // button: pressed by Enter
    cs_disabled = 1u << 1,     // starts disabled
    cs_hidden = 1u << 2,       // starts hidden
    cs_group = 1u << 3,        // radio: starts a new group of mutually exclusive radios
    cs_multiline = 1u << 4,    // edit: several lines
    cs_read_only = 1u << 5,    // edit: not editable
    cs_right = 1u << 6,        // static text, edit: right-aligned
    cs_center = 1u << 7,       // static text: centred
};

struct ControlSpec {
    int id;
    ControlKind kind;
    const char* caption;   // UTF-8; null for none
    int x, y, width, height;
    unsigned style = cs_none;
};

struct DialogSpec {
    const char* title;
    int width, height;
    const ControlSpec* controls;
    size_t control_count;
};

enum class DialogEvent { init, command, timer };

// Notification codes of DialogEvent::command.
enum DialogNotify : int {
    notify_clicked = 0,           // button pressed, check box or radio clicked
    notify_edit_changed = 1,      // edit text changed (also when set by code, as the system does)
    notify_selection_changed = 2, // combo box, list or tab selection changed by the user
    notify_double_clicked = 3,    // list item double-clicked
    notify_focus_lost = 4,        // edit lost the keyboard focus
};

// id: the control's ID for command, the timer's ID for timer, 0 for init.
// code: a DialogNotify for command, 0 otherwise.
// Returns true when the procedure handled the event.
using DialogProc = bool (*)(UiDialog* dialog, DialogEvent event, int id, int code, void* user);

// Builds the dialog, calls its procedure with init and runs it modally over the owner (null:
// no owner). Returns the code given to dialog_end, or -1 when the dialog could not be created.
// GUI thread only.
intptr_t dialog_run(const DialogSpec& spec, UiWindow* owner, DialogProc proc, void* user);

void dialog_end(UiDialog* dialog, intptr_t result);
UiWindow* dialog_window(UiDialog* dialog);
void dialog_set_title(UiDialog* dialog, const char* title);

// Timers fire inside the dialog's modal loop until killed or the dialog ends.
void dialog_set_timer(UiDialog* dialog, int timer_id, int milliseconds);
void dialog_kill_timer(UiDialog* dialog, int timer_id);

// Controls by ID. Functions that write return false when the dialog has no such control.
bool dialog_has_control(UiDialog* dialog, int id);
bool dialog_set_text(UiDialog* dialog, int id, const char* text);
// Copies at most size - 1 bytes of the control's text and a terminator (cut on a character
// boundary); returns false, with an empty buffer, when there is no such control.
bool dialog_text(UiDialog* dialog, int id, char* buffer, size_t size);
std::string dialog_text(UiDialog* dialog, int id);
bool dialog_set_int(UiDialog* dialog, int id, int value);
// The text read as a signed decimal integer; 0 with ok false when it is not one.
int dialog_int(UiDialog* dialog, int id, bool* ok = nullptr);

// Check boxes and radios: 0 clear, 1 checked.
bool dialog_set_check(UiDialog* dialog, int id, int state);
int dialog_check(UiDialog* dialog, int id);

// Combo boxes, lists and the tabs of tab controls. A selection of -1 means none.
bool dialog_clear_items(UiDialog* dialog, int id);
int dialog_add_item(UiDialog* dialog, int id, const char* text);   // index, or -1
int dialog_item_count(UiDialog* dialog, int id);
std::string dialog_item_text(UiDialog* dialog, int id, int index);
bool dialog_set_selection(UiDialog* dialog, int id, int index);
int dialog_selection(UiDialog* dialog, int id);

bool dialog_enable(UiDialog* dialog, int id, bool enabled);
bool dialog_is_enabled(UiDialog* dialog, int id);
// Edits only (false for any other control): a read-only edit shows and selects its text but
// takes no typing.
bool dialog_set_read_only(UiDialog* dialog, int id, bool read_only);
bool dialog_is_read_only(UiDialog* dialog, int id);
// Visible means not hidden by the program: a control of a dialog not yet on screen is visible.
bool dialog_show(UiDialog* dialog, int id, bool visible);
bool dialog_is_visible(UiDialog* dialog, int id);
bool dialog_set_focus(UiDialog* dialog, int id);
int dialog_focus_id(UiDialog* dialog);   // 0 when no control of the dialog has the focus

// Hover help: whether the dialog is the active window, and the control under a screen point
// (0 when none).
bool dialog_is_foreground(UiDialog* dialog);
int dialog_control_at(UiDialog* dialog, int screen_x, int screen_y);
void ui_cursor_position(int* x, int* y);

// Progress bars: the position in the range 0 to 100 (clamped); -1 when there is no such bar.
bool dialog_set_progress(UiDialog* dialog, int id, int percent);
int dialog_progress(UiDialog* dialog, int id);

// Makes the button the one Enter presses (the others lose that role). 0 when none has it.
bool dialog_set_default_button(UiDialog* dialog, int id);
int dialog_default_button(UiDialog* dialog);

// Opens or closes a combo box's list, and whether it is open.
bool dialog_drop_down(UiDialog* dialog, int id, bool dropped);
bool dialog_is_dropped_down(UiDialog* dialog, int id);

// Scrolls an edit so that the end of its text is in view.
bool dialog_scroll_to_end(UiDialog* dialog, int id);

// Position and size of a control in pixels of its dialog's client area.
struct ControlRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
bool dialog_control_rect(UiDialog* dialog, int id, ControlRect* rect);
bool dialog_move_control(UiDialog* dialog, int id, const ControlRect& rect);

// Tab pages. dialog_create_page builds a page from its control table as a child dialog of the
// dialog, hidden, centred over the display area of the tab control tab_id, and calls its
// procedure with init; null when the dialog has no such tab control. Commands of the page's
// controls go to the page's procedure; Escape in a page is the dialog's id_cancel. Pages are
// destroyed with their dialog or by dialog_destroy_page.
UiDialog* dialog_create_page(UiDialog* dialog, int tab_id, const DialogSpec& spec, DialogProc proc, void* user);
void dialog_destroy_page(UiDialog* page);
// The dialog a page belongs to; null for a dialog that is no page.
UiDialog* dialog_parent(UiDialog* page);
void dialog_show_page(UiDialog* page, bool visible);
bool dialog_page_is_visible(UiDialog* page);
void dialog_enable_page(UiDialog* page, bool enabled);

// Picture controls: paint draws the control's whole area on a surface of its size in pixels
// whenever the control is painted. Without a callback the picture shows its background.
using PicturePaint = void (*)(UiDialog* dialog, int id, gfx::Surface& surface, void* user);
bool dialog_set_picture(UiDialog* dialog, int id, PicturePaint paint, void* user);
// Paints the picture again.
bool dialog_redraw(UiDialog* dialog, int id);
