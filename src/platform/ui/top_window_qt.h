// The top-level window as a Qt widget, for the platform code that parents dialogs or menus on it.
#pragma once

class QWidget;
struct UiWindow;

namespace ui {
struct WindowEvent;
}

namespace ui {

// Null while no top-level window exists.
QWidget* top_window_widget();
// The same window as the handle that dialogs and message boxes take as their owner.
UiWindow* top_window_handle();
// Hands an event to the window's sink, as the window does with its own events.
int deliver_window_event(const WindowEvent& event);
// Places the menu bar and reports the client area again (after the bar came, went or changed).
void relayout_top_window();

}  // namespace ui
