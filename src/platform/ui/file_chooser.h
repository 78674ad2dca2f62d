// File open/save and folder choosers. GUI thread; a call from another thread is run there.
//
// A filter is a list of pairs of texts, each ended by a zero byte, the list ended by a second
// zero byte: "Executables (*.EXE)\0*.EXE\0All files (*.*)\0*.*\0" (the literal's own terminator
// ends the list). The pattern part may hold several patterns separated by ';'. Patterns match
// case-insensitively.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct UiWindow;

struct FileChooserOptions {
    const char* title = nullptr;
    const char* filter = nullptr;          // null: every file
    const char* initial_folder = nullptr;  // null or empty: the folder of path, else the current one
    bool save = false;                     // a save chooser; false: an open chooser
    bool must_exist = true;                // open: the file must exist
    bool confirm_overwrite = true;         // save: ask before replacing a file
    int filter_index = 0;                  // the filter shown first, counted from 0
    int* chosen_filter = nullptr;          // receives the index of the filter in use at the choice
    // Open: several existing files may be chosen; receives them all (path receives the first).
    std::vector<std::string>* chosen_files = nullptr;
    // Called once the chooser is on screen, with the chooser's window.
    std::function<void(UiWindow* chooser)> on_shown;
};

// path: in, the proposed file; out, the chosen one. False when cancelled.
bool ui_choose_file(UiWindow* owner, std::string& path, const FileChooserOptions& options);

// path: in, the starting folder; out, the chosen one without a trailing '/'. False when
// cancelled.
bool ui_choose_folder(UiWindow* owner, std::string& path, const char* title);

