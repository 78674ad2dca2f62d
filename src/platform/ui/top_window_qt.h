// The top-level window as a Qt widget, for the platform code that parents dialogs or menus on it.
#pragma once

class QWidget;

namespace ui {

// Null while no top-level window exists.
QWidget* top_window_widget();

}  // namespace ui
