// Message boxes that block until answered, from any thread.
// A call from a worker thread is shown by the GUI thread (run_on_gui_thread) and waited for.
#pragma once

struct UiWindow;

// Style word: the buttons, an icon and the default button, with the system's values so that a
// style word passes unchanged between the program and the plug-ins.
enum MessageBoxStyle : unsigned {
    mb_ok = 0x0,
    mb_ok_cancel = 0x1,
    mb_yes_no_cancel = 0x3,
    mb_yes_no = 0x4,
    mb_buttons_mask = 0xF,
    mb_icon_error = 0x10,
    mb_icon_question = 0x20,
    mb_icon_warning = 0x30,
    mb_icon_information = 0x40,
    mb_icon_mask = 0xF0,
    mb_default_button1 = 0x000,
    mb_default_button2 = 0x100,
    mb_default_button3 = 0x200,
    mb_default_mask = 0xF00,
};

// Shows the text with the caption and returns the ID of the chosen button (id_ok, id_cancel,
// id_yes, id_no from dialog.h), or 0 when the box could not be shown. Escape and the close
// button choose Cancel when the box has one, else No for a Yes/No box, else OK.
int ui_message_box(UiWindow* owner, const char* text, const char* caption, unsigned style);

// Gives the window the keyboard focus (brings it to the front); nothing for null.
void ui_focus_window(UiWindow* window);
