// What the script engine needs of the application shell above it: the shell installs these hooks
// at start-up. A hook left null does nothing (and answers false, 0 or -1). Main thread only.
#pragma once

#include <string>
#include <vector>

#include "settings/settings_lists.h"

struct SCRIPT_SLOT;
class SOURCE;

// The frame flags that draw everything.
inline constexpr int REDRAW_EVERYTHING = 63;

// The texts of a script box: the message with one to five buttons, and for the box with a text
// field the field's text, which holds the typed text afterwards.
struct SCRIPT_BOX_TEXTS {
    std::string caption;
    std::string message;
    std::string edit_text;
    std::vector<std::string> buttons;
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
    // Runs the script box modally (with a text field when with_text is set); the index of the
    // pressed button's text, -1 when the box could not be shown.
    int (*script_box)(SCRIPT_BOX_TEXTS& texts, bool with_text) = nullptr;
    // Recomputes the extents of every loaded plot.
    void (*refresh_all_sources)() = nullptr;
    // Keeps the spot and integration cursor settings inside their ranges (under app_lock).
    void (*clamp_cursor_settings)() = nullptr;
    // Draws one frame now with the renderer's flags.
    void (*redraw_now)(int flags) = nullptr;
    // Saves the window as an image, or the plot at the position as a measurement file, by the
    // path's suffix; true when written.
    bool (*save_image_or_vxm)(int position, const char* path) = nullptr;
    // Closes the plot without asking; false when it could not be closed.
    bool (*close_plot)(SOURCE* plot) = nullptr;
    // Reloads the masks and loads the named mask file beside them; false, with the failure
    // reported, when it did not load.
    bool (*load_mask_file)(const std::string& name) = nullptr;
    // A view letter the main loop switches to on its next pass.
    int* deferred_view = nullptr;
    // The main loop rebuilds the menu bar while this is set.
    int* menu_rebuild_request = nullptr;
    // The Scripts menu's recent list, saved with the settings.
    std::vector<RECENT_SCRIPT_TEXT>* recent_scripts = nullptr;
};

extern SCRIPT_HOST script_host;
