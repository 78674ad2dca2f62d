// Message boxes and Yes/No questions with formatted texts. Callable from any thread: a box asked
// for by a worker is shown by the GUI thread and waited for (core/app_lock.h explains why the
// GUI thread keeps answering such boxes while it waits for app_lock or a slot's lock).
#pragma once

#include <atomic>

#include "core/reporting.h"

struct UiWindow;

// Frame drawing is suspended while this counter is above 0 (the frame timer does nothing).
extern std::atomic<int> drawing_suspended;

// Shows the formatted text (at most 4095 characters) without owner, with the caption or "Error"
// when it is null, in the current message-box style. A null format, or one longer than 4096
// characters, shows "(String missing or too large)". Returns the chosen button's ID.
int message_box_printf(const char* caption, const char* fmt, ...) VARNEX_PRINTF(2, 3);
// As message_box_printf over the owner, which gets the keyboard focus first.
int owned_message_box_printf(UiWindow* owner, const char* caption, const char* fmt, ...)
    VARNEX_PRINTF(3, 4);
// Sets the style word of message_box_printf and owned_message_box_printf (mb_* of
// platform/ui/message_box.h); returns the old one. It starts as 0: an OK button, no icon.
unsigned set_message_box_style(unsigned style);

// Yes/No question with the question icon and Yes or No as the default button; true unless No
// was chosen.
bool ask_yes_no(UiWindow* owner, bool default_yes, const char* caption, const char* fmt, ...)
    VARNEX_PRINTF(4, 5);
// As ask_yes_no with the default button Yes when the confirmation-defaults setting is on.
bool confirm_yes_no(UiWindow* owner, const char* caption, const char* fmt, ...) VARNEX_PRINTF(3, 4);
// As confirm_yes_no, with drawing_suspended raised by one while the box is open.
bool confirm_yes_no_counted(UiWindow* owner, const char* caption, const char* fmt, ...)
    VARNEX_PRINTF(3, 4);

// Shows the system's text for the current errno ("Hosed" when it has none) with the information
// icon; the caption is the formatted text, or "Error" for a null format.
void show_last_error(const char* fmt, ...) VARNEX_PRINTF(1, 2);

// The setting that confirm_yes_no reads (the settings table binds INI_confirm_defaults at
// start-up); null, the default, reads as off.
void bind_confirm_defaults(const bool* setting);
