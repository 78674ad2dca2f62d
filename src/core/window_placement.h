// Placing windows on the screen.
#pragma once

struct UiWindow;

// Centres the window on the reference window, or on the primary screen when the reference is
// null, and keeps it on the virtual screen: a window that would cross the right (bottom) edge
// is pulled back, one left of (above) the virtual screen starts at its left (top) edge.
void center_window(UiWindow* window, UiWindow* reference);
