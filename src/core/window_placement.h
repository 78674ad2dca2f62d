// Placing windows on the screen and reading their geometry.
#pragma once

#include "platform/ui/top_window.h"

struct UiWindow;

// Centres the window on the reference window, or on the primary screen when the reference is
// null, and keeps it on the virtual screen: a window that would cross the right (bottom) edge
// is pulled back, one left of (above) the virtual screen starts at its left (top) edge.
void center_window(UiWindow* window, UiWindow* reference);

// Moves the window by (dx, dy) from its position in its parent's client area (on the screen for
// a top-level window), keeping its size and stacking.
void move_window_by(UiWindow* window, int dx, int dy);
// The outer size of the window; 0 for null.
int window_height(UiWindow* window);
int window_width(UiWindow* window);
// The window's origin in its parent's client coordinates (on the screen for a top-level
// window); false, with x and y untouched, for null.
bool window_pos_in_parent(UiWindow* window, int* x, int* y);
// The client area in screen pixels, right and bottom inclusive; false, with the rectangle
// untouched, for null.
bool client_rect_on_screen(UiWindow* window, ui::ScreenRect* rect);
// Brings the window to the foreground with the keyboard focus.
void force_foreground(UiWindow* window);
