// Private to the user-interface layer: conversions between the opaque handles and Qt, and the
// test hook that each modal window calls when it opens.
#pragma once

#include <memory>

#include <QString>
#include <QWidget>

#include "platform/ui/ui_test.h"

struct UiWindow;

inline QWidget* to_widget(UiWindow* window)
{
    return reinterpret_cast<QWidget*>(window);
}

inline UiWindow* to_window(QWidget* widget)
{
    return reinterpret_cast<UiWindow*>(widget);
}

inline QString from_utf8(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// Called by a modal window just before its modal loop starts. When the test hooks are armed,
// the oldest queued handler runs with the view once the loop runs (or the window is cancelled
// and recorded when none is queued). Does nothing otherwise.
void notify_modal_opening(QWidget* window, std::shared_ptr<ModalUnderTest> view);

// Records a message box for ui_test_messages while the hooks are armed.
void record_message_box(const char* caption, const char* text, unsigned style);

// The cursor override of ui_test_set_cursor, when set.
bool test_cursor_position(int* x, int* y);

namespace ui {
// From now on the window manager's close of the top window, on X11, is a close request
// (close_requests.h) rather than an event that Qt may drop.
void take_window_manager_closes();
}  // namespace ui
