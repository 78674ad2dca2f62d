// The top-level window as a Qt widget, for the platform code that parents dialogs or menus on it.
#pragma once

class QWidget;
struct UiWindow;

namespace ui {

// Null while no top-level window exists.
QWidget* top_window_widget();
// The same window as the handle that dialogs and message boxes take as their owner.
UiWindow* top_window_handle();

}  // namespace ui
