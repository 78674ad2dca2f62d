// Hooks that let tests drive modal dialogs, message boxes and choosers without a user.
//
// A test queues handlers with ui_test_expect_modal before it opens something modal (or before
// a worker asks a question). Each modal window that opens takes the oldest queued handler and
// calls it on the GUI thread once the window's modal loop runs; the handler reads the window
// and answers it through ModalUnderTest. While the hooks are armed, a modal window that finds
// no handler is cancelled at once and recorded, so a test never waits for a user.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct UiDialog;
namespace gfx {
class Surface;
}

class ModalUnderTest {
public:
    enum class Kind { dialog, message_box, file_chooser, folder_chooser, print_dialog, colour_chooser };

    virtual ~ModalUnderTest() = default;
    virtual Kind kind() const = 0;
    virtual std::string title() const = 0;
    // Message box: its text. Chooser: the proposed path. Dialog: empty.
    virtual std::string text() const = 0;
    // Message box: its text in the lines its label breaks it into at that width in pixels.
    // Others: none.
    virtual std::vector<std::string> text_lines(int) const { return {}; }
    // Message box: its style word as the program asked for it. Others: 0.
    virtual unsigned style() const = 0;
    // Message box: the ID of the default button. Others: 0.
    virtual int default_button() const = 0;
    // Dialog: the handle for the dialog_* functions. Others: null.
    virtual UiDialog* dialog() = 0;
    // Dialog: clicks the button control with that ID. Message box: chooses that button.
    // Returns false when there is no such button.
    virtual bool press(int id) = 0;
    // Chooser: shows the filter with that index (from 0). Others: false.
    virtual bool select_filter(int) { return false; }
    // Chooser: accepts the path. Print dialog: prints to a PDF file at the path. Others: false.
    virtual bool choose(const std::string& path) = 0;
    // Colour chooser: makes the colour (0xAARRGGBB) its current one, as picking it would.
    // Others: false.
    virtual bool set_colour(uint32_t) { return false; }
    // Chooser that takes several files: accepts them all. Others: false.
    virtual bool choose_files(const std::vector<std::string>&) { return false; }
    // Closes the window as Escape would.
    virtual void cancel() = 0;
};

using ModalHandler = std::function<void(ModalUnderTest&)>;

// Arms the hooks (ui_test_reset disarms them and forgets handlers and records).
void ui_test_expect_modal(ModalHandler handler);
// Arms the hooks with no handler: every modal window that opens is cancelled and recorded.
void ui_test_arm();
void ui_test_reset();
int ui_test_pending_handlers();

// Every message box shown since the last reset: caption and text.
struct ShownMessage {
    std::string caption;
    std::string text;
    unsigned style;
};
std::vector<ShownMessage> ui_test_messages();
// Titles (message boxes: texts) of modal windows that found no handler and were cancelled.
std::vector<std::string> ui_test_unexpected_modals();

// The cursor position seen by ui_cursor_position; the real cursor when not set.
void ui_test_set_cursor(int screen_x, int screen_y);
void ui_test_clear_cursor();
// Makes the dialog's window the active one, as a click on it would.
void ui_test_activate(UiDialog* dialog);

// Dialog timers on the program's clock: given a clock (such as monotonic_ms of
// platform/sys/clocks.h, which a test injects), a timer started with dialog_set_timer does not run
// on its own; ui_test_fire_due_timers calls every open dialog's and page's timers whose time on
// that clock has come (each at most once a call, then due again one period later) and returns how
// many it called. Null returns timers to the wall clock (for timers started afterwards).
void ui_test_manual_timers(int64_t (*clock_ms)());
int ui_test_fire_due_timers();
// Whether an edit shows the end of its text.
bool ui_test_scrolled_to_end(UiDialog* dialog, int id);
// Clicks the button, check box or radio of a dialog or tab page as the user would; false when it
// has no such enabled control.
bool ui_test_press(UiDialog* dialog, int id);
// Chooses the item of a combo box, list or tab control as the user would, with its notification;
// false when there is no such control or item.
bool ui_test_choose(UiDialog* dialog, int id, int index);
// Escape in the dialog or tab page.
void ui_test_escape(UiDialog* dialog);
// The pixels of a control (id 0: the whole dialog or page) as they would be on screen.
std::unique_ptr<gfx::Surface> ui_test_grab(UiDialog* dialog, int id);
