// Window and screen rectangles.
#include "platform/ui/window_geometry.h"

#include <QGuiApplication>
#include <QScreen>

#include "platform/ui/qt_bridge.h"
#include "platform/ui/ui_app.h"

namespace {

UiRect from_qrect(const QRect& r)
{
    return {r.x(), r.y(), r.width(), r.height()};
}

}  // namespace

bool ui_window_rect(UiWindow* window, UiRect* rect)
{
    if (!window)
        return false;
    *rect = from_qrect(to_widget(window)->frameGeometry());
    return true;
}

bool ui_client_screen_rect(UiWindow* window, UiRect* rect)
{
    if (!window)
        return false;
    const QWidget* widget = to_widget(window);
    *rect = from_qrect(QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()));
    return true;
}

void ui_move_window(UiWindow* window, int x, int y)
{
    if (window)
        to_widget(window)->move(x, y);
}

void ui_place_window(UiWindow* window, const UiRect& rect)
{
    if (window) {
        QWidget* widget = to_widget(window);
        widget->move(rect.x, rect.y);
        widget->resize(rect.width, rect.height);
    }
}

UiWindow* ui_window_parent(UiWindow* window)
{
    return window ? to_window(to_widget(window)->parentWidget()) : nullptr;
}

void ui_set_window_title(UiWindow* window, const char* title)
{
    if (window)
        to_widget(window)->setWindowTitle(from_utf8(title));
}

UiRect ui_primary_screen_rect()
{
    QScreen* screen = ui_started() ? QGuiApplication::primaryScreen() : nullptr;
    return screen ? from_qrect(screen->geometry()) : UiRect{0, 0, 0, 0};
}

UiRect ui_virtual_screen_rect()
{
    QScreen* screen = ui_started() ? QGuiApplication::primaryScreen() : nullptr;
    return screen ? from_qrect(screen->virtualGeometry()) : UiRect{0, 0, 0, 0};
}
