// The script engine's message box (with up to five buttons) and text box (the same with a text
// field). Main thread.
#pragma once

inline constexpr int SCRIPT_BOX_TEXT_SIZE = 1024;
inline constexpr int SCRIPT_BOX_MAX_BUTTONS = 5;

struct SCRIPT_BOX {
    char caption[SCRIPT_BOX_TEXT_SIZE];
    char message[SCRIPT_BOX_TEXT_SIZE];
    char edit_text[SCRIPT_BOX_TEXT_SIZE];   // the initial text in, the typed text out
    char button_text[SCRIPT_BOX_MAX_BUTTONS][SCRIPT_BOX_TEXT_SIZE];
    int button_count;                       // 1 to 5
    int button_map[SCRIPT_BOX_MAX_BUTTONS]; // per button control: the index of its text, -1 hidden
};

// Shows the box (with a text field when with_text is set); returns the index of the text of the
// button pressed, or -1 when the box was closed without one or the button count is not 1 to 5.
int run_script_box(SCRIPT_BOX& box, bool with_text);
