// What the script engine needs of the application shell above it: the shell installs these hooks
// at start-up. A hook left null does nothing (and answers false, 0 or -1). Main thread only.
#pragma once

#include <string>
#include <vector>

#include "settings/settings_lists.h"

struct SCRIPT_SLOT;

// The record of the script boxes: dialog 105 shows the message and one to five buttons,
// dialog 104 also a text field preset with edit_text, which holds the typed text afterwards.
inline constexpr int SCRIPT_STRING_DIALOG = 104;
inline constexpr int SCRIPT_MESSAGE_DIALOG = 105;
inline constexpr int SCRIPT_BOX_MAX_BUTTONS = 5;

struct SCRIPT_BOX {
    std::string caption;
    std::string message;
    std::string edit_text;
    std::string buttons[SCRIPT_BOX_MAX_BUTTONS];
    int button_count = 0;
};

struct SCRIPT_HOST {
    // Stops and detaches every displayed run bound to the script; the number detached.
    int (*unbind_script_from_sources)(SCRIPT_SLOT* slot) = nullptr;
    // Stops every running acquisition; runs that end failed are closed.
    void (*close_failed_acquisitions)() = nullptr;
    // Sets the menu check marks from the settings.
    void (*refresh_menu_state)() = nullptr;
    // The open dialog for script files; false when cancelled.
    bool (*choose_script_open_path)(std::string& path, const char* title) = nullptr;
    // Ends the main loop after its current pass; the program exits with the code.
    void (*request_exit)(int code) = nullptr;
    // Runs script box dialog 104 or 105 modally; the index of the pressed button, -1 when the
    // dialog could not be shown.
    int (*script_box)(int dialog, SCRIPT_BOX& box) = nullptr;
    // The main loop rebuilds the menu bar while this is set.
    int* menu_rebuild_request = nullptr;
    // The Scripts menu's recent list, saved with the settings.
    std::vector<RECENT_SCRIPT_TEXT>* recent_scripts = nullptr;
};

extern SCRIPT_HOST script_host;
