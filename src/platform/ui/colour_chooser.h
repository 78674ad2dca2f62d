// The colour chooser: a non-modal colour dialog on the GUI thread that reports every colour it
// shows as current (so the caller can preview it) and how it was closed. The 16 custom colours
// are shared by every chooser for the life of the process. GUI thread (a call from another
// thread is run there).
#pragma once

#include <cstdint>
#include <functional>

struct UiWindow;

struct ColourChooserOptions {
    const char* title = nullptr;   // null: the dialog's own title
    uint32_t initial = 0xFF000000;  // 0xAARRGGBB; alpha is not edited
    // Each colour the chooser makes current, as an opaque 0xFFRRGGBB.
    std::function<void(uint32_t colour)> on_preview;
    // Once, when the chooser closes: OK with the colour chosen, or Cancel.
    std::function<void(bool accepted, uint32_t colour)> on_close;
    // -1: centred over the owner. From 0: a place in a grid at the right edge of the primary
    // screen, four choosers to a row, filled row by row.
    int tile = -1;
};

// Opens the chooser and returns at once; the chooser's window.
UiWindow* ui_open_colour_chooser(UiWindow* owner, const ColourChooserOptions& options);
