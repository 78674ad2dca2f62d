// Window positions for placing dialogs and choosers, in screen pixels.
#pragma once

struct UiWindow;

struct UiRect {
    int x, y, width, height;
};

// The window's frame rectangle, in its parent's client coordinates (on the screen for a
// top-level window); false for null.
bool ui_window_rect(UiWindow* window, UiRect* rect);
// The window's client area in screen pixels; false for null.
bool ui_client_screen_rect(UiWindow* window, UiRect* rect);
// Moves the window's frame to (x, y), in the coordinates of ui_window_rect, without resizing it.
void ui_move_window(UiWindow* window, int x, int y);
// Moves and sizes the window's frame.
void ui_place_window(UiWindow* window, const UiRect& rect);
// The window that owns the window (a dialog's or chooser's owner); null when none.
UiWindow* ui_window_parent(UiWindow* window);
void ui_set_window_title(UiWindow* window, const char* title);
UiRect ui_primary_screen_rect();
// The rectangle that holds every screen.
UiRect ui_virtual_screen_rect();
