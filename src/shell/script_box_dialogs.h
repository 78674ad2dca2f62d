// Script box dialogs 104 (message, text field, up to three buttons) and 105 (message, one to
// five buttons), run modally over the main window for the script engine. Main thread.
#pragma once

#include "script/script_host.h"

inline constexpr int SCRIPT_BOX_FIRST_BUTTON = 1200;   // buttons 1200 to 1204
inline constexpr int SCRIPT_BOX_FIELD = 1205;
inline constexpr int SCRIPT_BOX_MESSAGE = 1066;
inline constexpr int SCRIPT_BOX_HELP = 1065;

// Shows the box; the index of the pressed button's text, -1 when the dialog could not be made.
// Dialog 104 leaves the field's text in box.edit_text.
int run_script_box_dialog(int dialog, SCRIPT_BOX& box);
