#include "platform/ui/top_window.h"

#include "platform/gfx/image_surface_qt.h"
#include "platform/ui/qt_bridge.h"
#include "platform/ui/top_window_qt.h"
#include "platform/ui/ui_app.h"
#include "platform/ui/virtual_keys.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QMargins>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <bitset>
#include <climits>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace ui {

namespace {

// Reaching this object's event in the queue is reaching the quit request.
class QuitMarker : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        reached = true;
        return true;
    }
    bool reached = false;
};

int virtual_key_of(const QKeyEvent& e)
{
    const int k = e.key();
    const bool keypad = e.modifiers() & Qt::KeypadModifier;
    if (k >= Qt::Key_0 && k <= Qt::Key_9)
        return keypad ? vk::numpad0 + (k - Qt::Key_0) : k;
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        return k;
    if (k >= Qt::Key_F1 && k <= Qt::Key_F12)
        return vk::f1 + (k - Qt::Key_F1);
    switch (k) {
    case Qt::Key_Backspace: return vk::back;
    case Qt::Key_Tab: return vk::tab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return vk::enter;
    case Qt::Key_Shift: return vk::shift;
    case Qt::Key_Control: return vk::control;
    case Qt::Key_Alt: return vk::alt;
    case Qt::Key_Pause: return vk::pause;
    case Qt::Key_Escape: return vk::escape;
    case Qt::Key_Space: return vk::space;
    case Qt::Key_PageUp: return vk::page_up;
    case Qt::Key_PageDown: return vk::page_down;
    case Qt::Key_End: return vk::end;
    case Qt::Key_Home: return vk::home;
    case Qt::Key_Left: return vk::left;
    case Qt::Key_Up: return vk::up;
    case Qt::Key_Right: return vk::right;
    case Qt::Key_Down: return vk::down;
    case Qt::Key_Insert: return vk::insert;
    case Qt::Key_Delete: return vk::del;
    case Qt::Key_Asterisk: return vk::multiply;
    case Qt::Key_Slash: return keypad ? vk::divide : 0;
    case Qt::Key_Plus: return keypad ? vk::add : vk::oem_plus;
    case Qt::Key_Equal: return vk::oem_plus;
    case Qt::Key_Minus: return keypad ? vk::subtract : vk::oem_minus;
    case Qt::Key_Period: return keypad ? vk::decimal : vk::oem_period;
    case Qt::Key_Comma: return vk::oem_comma;
    case Qt::Key_ScrollLock: return vk::scroll;
    default: return 0;
    }
}

unsigned modifiers_of(Qt::KeyboardModifiers keys, Qt::MouseButtons buttons)
{
    unsigned m = 0;
    if (keys & Qt::ShiftModifier)
        m |= MOD_SHIFT;
    if (keys & Qt::ControlModifier)
        m |= MOD_CONTROL;
    if (keys & Qt::AltModifier)
        m |= MOD_ALT;
    if (buttons & Qt::LeftButton)
        m |= MOD_LEFT_BUTTON;
    if (buttons & Qt::RightButton)
        m |= MOD_RIGHT_BUTTON;
    if (buttons & Qt::MiddleButton)
        m |= MOD_MIDDLE_BUTTON;
    return m;
}

class TopWindow;

// A placement applied while the window's frame was not known yet: before a window manager frames a
// new window it reports no frame, so the frame is taken as `assumed` until the true one shows. The
// screens' free areas, too, may change once the window manager has placed its panels.
struct PendingPlacement {
    QRect outer;
    QMargins assumed;            // the frame the placement was last applied with
    QRect placed;                // the client rectangle it then gave the window
    std::vector<QRect> areas;    // the screens' free areas it was fitted to
};

// The client rectangle a placement gave the hidden window, and the frame it was given with: a
// window system may shift the window as it shows it (keeping the frame clear of the origin, say).
// Until its answer has come, the window is taken to be where it was placed.
struct ShiftWatch {
    QRect placed;
    QMargins frame;
    std::optional<QRect> shifted_back;   // what the window system was asked for to undo its shift
};

struct WindowState {
    TopWindow* window = nullptr;
    WindowEventSink sink;
    std::map<int, QTimer*> timers;   // owned by the window
    QuitMarker quit_marker;
    QPainter* paint_painter = nullptr;         // set while a paint event runs
    const gfx::ImageSurface* presenting = nullptr;   // set while present repaints outside one
    std::function<bool(int)> key_source;
    std::bitset<256> keys_down;
    std::optional<PendingPlacement> pending;
    std::optional<QMargins> normal_frame;   // the frame last seen around the restored window
    std::optional<ShiftWatch> shift_watch;
    QSize smallest;            // the smallest size asked for the window, its menu bar's band included
    bool at_default = false;   // the window has its default placement, not one set since
};

// Written by the GUI thread only; read from any thread.
std::atomic<bool> ctrl_tab_snapshot{false};
std::atomic<bool> shift_ctrl_snapshot{false};

WindowState& state()
{
    static WindowState s;
    return s;
}

int deliver(WindowEvent event)
{
    return state().sink ? state().sink(event) : 0;
}

// The height of the band at the top of the window that the menu bar takes; 0 without a bar.
int menu_band(const QWidget* window)
{
    const auto* bar = window->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
    if (!bar)
        return 0;
    const int wrapped = bar->heightForWidth(window->width());
    return wrapped > 0 ? wrapped : bar->sizeHint().height();
}

// Called as the window's state changes.
void window_state_changed(TopWindow& window);
void apply_smallest_size(TopWindow& window);
QRect default_outer(TopWindow& window, const QMargins& frame);

class TopWindow final : public QWidget {
public:
    TopWindow()
    {
        setMouseTracking(true);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.translate(0, menu_band(this));
        if (state().presenting) {
            state().presenting->paint_onto(painter, 0, 0);
            return;
        }
        state().paint_painter = &painter;
        deliver({.kind = WindowEventKind::paint});
        state().paint_painter = nullptr;
    }

    void resizeEvent(QResizeEvent*) override { relayout(); }

public:
    // Places the menu bar across the top and reports the client area below it.
    void relayout()
    {
        const int band = menu_band(this);
        if (auto* bar = findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly))
            bar->setGeometry(0, 0, width(), band);
        const int size_state = isMinimized() ? 1 : isMaximized() ? 2 : 0;
        deliver({.kind = WindowEventKind::size, .x = width(), .y = std::max(0, height() - band), .state = size_state});
    }

protected:

    void closeEvent(QCloseEvent* e) override
    {
        e->ignore();
        deliver({.kind = WindowEventKind::close});
    }

    void changeEvent(QEvent* e) override
    {
        // Keys released while another window had the keyboard never reach this one.
        if (e->type() == QEvent::ActivationChange && !isActiveWindow()) {
            state().keys_down.reset();
            ctrl_tab_snapshot.store(false, std::memory_order_relaxed);
            shift_ctrl_snapshot.store(false, std::memory_order_relaxed);
        }
        if (e->type() == QEvent::WindowStateChange) {
            const auto old_state = static_cast<QWindowStateChangeEvent*>(e)->oldState();
            window_state_changed(*this);
            if (isMinimized())
                deliver({.kind = WindowEventKind::minimize});
            else if (isMaximized())
                deliver({.kind = WindowEventKind::maximize});
            else if (old_state & (Qt::WindowMinimized | Qt::WindowMaximized))
                deliver({.kind = WindowEventKind::restore});
        }
        QWidget::changeEvent(e);
    }

    void keyPressEvent(QKeyEvent* e) override { key_event(*e, true); }
    void keyReleaseEvent(QKeyEvent* e) override { key_event(*e, false); }

    void mouseMoveEvent(QMouseEvent* e) override { mouse_event(*e, WindowEventKind::mouse_move); }
    void mousePressEvent(QMouseEvent* e) override { button_event(*e, true); }
    void mouseReleaseEvent(QMouseEvent* e) override { button_event(*e, false); }
    void wheelEvent(QWheelEvent* e) override
    {
        const QPoint at = e->position().toPoint();
        deliver({.kind = WindowEventKind::mouse_wheel, .x = at.x(), .y = at.y() - menu_band(this),
                 .wheel_delta = e->angleDelta().y(), .modifiers = modifiers_of(e->modifiers(), e->buttons())});
    }

private:
    void key_event(const QKeyEvent& e, bool down)
    {
        const int key = virtual_key_of(e);
        if (key > 0 && key < 256)
            state().keys_down[static_cast<size_t>(key)] = down;
        const bool ctrl = key == vk::control ? down : (e.modifiers() & Qt::ControlModifier) != 0;
        const bool shift = key == vk::shift ? down : (e.modifiers() & Qt::ShiftModifier) != 0;
        ctrl_tab_snapshot.store(ctrl && state().keys_down[vk::tab], std::memory_order_relaxed);
        shift_ctrl_snapshot.store(ctrl && shift, std::memory_order_relaxed);
        const unsigned modifiers = modifiers_of(e.modifiers(), Qt::NoButton);
        const bool alt = (modifiers & MOD_ALT) || key == vk::alt;
        WindowEventKind kind = down ? (alt ? WindowEventKind::sys_key_down : WindowEventKind::key_down)
                                    : (alt ? WindowEventKind::sys_key_up : WindowEventKind::key_up);
        if (key != 0)
            deliver({.kind = kind, .key = key, .modifiers = modifiers});
        if (down)
            for (const char32_t c : e.text().toUcs4())
                deliver({.kind = WindowEventKind::character, .character = c, .modifiers = modifiers});
    }

    void button_event(const QMouseEvent& e, bool down)
    {
        static constexpr struct {
            Qt::MouseButton button;
            WindowEventKind down;
            WindowEventKind up;
        } buttons[] = {
            {Qt::LeftButton, WindowEventKind::left_button_down, WindowEventKind::left_button_up},
            {Qt::RightButton, WindowEventKind::right_button_down, WindowEventKind::right_button_up},
            {Qt::MiddleButton, WindowEventKind::middle_button_down, WindowEventKind::middle_button_up},
        };
        for (const auto& b : buttons)
            if (e.button() == b.button)
                mouse_event(e, down ? b.down : b.up);
    }

    void mouse_event(const QMouseEvent& e, WindowEventKind kind)
    {
        const QPoint at = e.position().toPoint();
        deliver({.kind = kind, .x = at.x(), .y = at.y() - menu_band(this), .modifiers = modifiers_of(e.modifiers(), e.buttons())});
    }
};

// The frame around the window's client area as the window system reports it now: none while no
// window manager has framed the window (or none frames it). Until the window manager announces
// its frame, the window system works it out from the window the manager builds around the client;
// one with a side less than nothing is that window half built, smaller than the client inside it,
// and no frame yet.
QMargins frame_now(TopWindow& window)
{
    window.winId();
    const QMargins frame = window.windowHandle()->frameMargins();
    if (frame.left() < 0 || frame.top() < 0 || frame.right() < 0 || frame.bottom() < 0)
        return {};
    return frame;
}

// An outer rectangle as a placement holds it, right and bottom exclusive.
ScreenRect screen_rect_of(const QRect& outer) { return {outer.left(), outer.top(), outer.right() + 1, outer.bottom() + 1}; }

std::vector<QRect> free_areas()
{
    std::vector<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas.push_back(screen->availableGeometry());
    return areas;
}

// The box around the screens' free areas, each as wide and as tall as the widest and the tallest.
QSize largest_free_area()
{
    QSize largest(0, 0);
    for (const QScreen* screen : QGuiApplication::screens())
        largest = largest.expandedTo(screen->availableGeometry().size());
    return largest;
}

bool restored(const QWidget& window)
{
    return !(window.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

// Gives the window the outer rectangle through its client rectangle inside the frame.
void place_outer(TopWindow& window, const QRect& outer, const QMargins& frame)
{
    const QRect client = outer.marginsRemoved(frame);
    window.setGeometry(client.x(), client.y(), std::max(client.width(), 1), std::max(client.height(), 1));
    if (window.isVisible())
        state().shift_watch.reset();
    else
        state().shift_watch = ShiftWatch{window.geometry(), frame, std::nullopt};
    if (state().pending)
        state().pending->placed = window.geometry();
}

// Whether the window system may still answer the last placement: the window is restored, with the
// frame it was placed with and the size it was given.
bool shift_pending(TopWindow& window)
{
    const std::optional<ShiftWatch>& watch = state().shift_watch;
    return watch && restored(window) && frame_now(window) == watch->frame &&
           window.geometry().size() == watch->placed.size();
}

// A window system that shifted the window as it showed it has it shifted back, once. Called once
// the window system's events since the window was shown have been handled.
void undo_shift(TopWindow& window)
{
    std::optional<ShiftWatch>& watch = state().shift_watch;
    if (!watch || !window.isVisible())
        return;
    const QPoint now = window.geometry().topLeft();
    const std::optional<QRect>& asked = watch->shifted_back;
    if (shift_pending(window) && asked && now == asked->topLeft())
        return;   // its answer has not come yet
    if (!shift_pending(window) || asked || now == watch->placed.topLeft()) {
        watch.reset();
        return;
    }
    watch->shifted_back = watch->placed.translated(watch->placed.topLeft() - now);
    window.setGeometry(*watch->shifted_back);
}

void window_state_changed(TopWindow& window)
{
    // A placement already applied to the restored window was for the restored window the user had
    // then; once the user maximises or minimises it, the window manager keeps the restored window.
    std::optional<PendingPlacement>& pending = state().pending;
    if (pending && !restored(window) && !pending->assumed.isNull())
        pending.reset();
}

// Once a window manager has framed the restored window, a placement applied before then is applied
// again with the true frame, so the frame (not the client) has the outer rectangle.
//
// A window manager may report a frame before the one it draws: a frame without its title bar while
// it decorates the window, or, just after un-maximising, the frame the window had maximised. The
// placement is applied with each frame that shows, for as long as the window stays where the last
// one put it; once the user has moved or resized it, the window is the user's. Panels announced
// late change the screens' free areas: the placement is fitted to them again.
void settle_frame()
{
    TopWindow* window = state().window;
    if (!window || !window->isVisible() || !restored(*window))
        return;
    const QMargins frame = frame_now(*window);
    if (frame.isNull())
        return;
    const bool new_frame = frame != state().normal_frame;
    state().normal_frame = frame;
    if (new_frame)
        apply_smallest_size(*window);
    std::optional<PendingPlacement>& pending = state().pending;
    if (!pending)
        return;
    const std::vector<QRect> areas = free_areas();
    if (pending->assumed == frame && pending->areas == areas)
        return;
    // Unframed, the window may have been moved by the window manager framing it.
    if (!pending->assumed.isNull() && window->geometry() != pending->placed) {
        pending.reset();
        return;
    }
    ScreenRect usable = screen_rect_of(pending->outer);
    if (pending->areas != areas) {
        if (fit_on_screens(usable) == ScreenFit::unreachable)
            usable = screen_rect_of(default_outer(*window, frame));
        pending->areas = areas;
    }
    // With its true frame, the smallest window may be larger than the placement.
    if (grow_to_usable_size(usable))
        fit_on_screens(usable);
    pending->outer.setCoords(usable.left, usable.top, usable.right - 1, usable.bottom - 1);
    pending->assumed = frame;
    place_outer(*window, pending->outer, frame);
}

// The frame of the restored window: the one it has now, or while it is maximised or minimised
// the one it had when last restored (or was placed with, when it has not been restored since).
QMargins restored_frame(TopWindow& window)
{
    if (restored(window))
        return frame_now(window);
    if (state().pending)
        return state().pending->assumed;
    return state().normal_frame.value_or(frame_now(window));
}

// The smallest size asked for, or what the largest free area holds within the frame when that is
// less: a window that cannot be smaller than its screen would hide its edges.
void apply_smallest_size(TopWindow& window)
{
    if (!state().smallest.isValid())
        return;
    const QSize room = largest_free_area().shrunkBy(restored_frame(window));
    window.setMinimumSize(room.isEmpty() ? state().smallest : state().smallest.boundedTo(room));
}

// The desktop's default placement for a new main window: three quarters of the primary screen's
// free area each way but no less than the window's smallest size, in the middle of that area, clear
// of the panels (a saved placement replaces it).
QRect default_outer(TopWindow& window, const QMargins& frame)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return window.geometry().marginsAdded(frame);
    const QRect free_area = screen->availableGeometry();
    const QSize size = QSize(free_area.width() * 3 / 4, free_area.height() * 3 / 4)
                           .expandedTo(window.minimumSize().grownBy(frame))
                           .boundedTo(free_area.size());
    const QPoint corner(free_area.width() - size.width(), free_area.height() - size.height());
    return QRect(free_area.topLeft() + corner / 2, size);
}

void place_default(TopWindow& window)
{
    const QMargins frame = frame_now(window);
    place_outer(window, default_outer(window, frame), frame);
    state().at_default = true;
}

}  // namespace

QWidget* top_window_widget() { return state().window; }

UiWindow* top_window_handle() { return to_window(state().window); }

int deliver_window_event(const WindowEvent& event) { return deliver(event); }

void relayout_top_window()
{
    if (state().window)
        state().window->relayout();
}

bool create_top_window(const std::string& title, const TopWindowStyle& style)
{
    if (state().window || !ui_startup())
        return false;
    auto* window = new TopWindow;
    Qt::WindowFlags flags = Qt::Window;
    if (style.borderless) {
        flags |= Qt::FramelessWindowHint;
    } else {
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
        if (style.resizable)
            flags |= Qt::WindowMaximizeButtonHint;
    }
    if (style.topmost)
        flags |= Qt::WindowStaysOnTopHint;
    window->setWindowFlags(flags);
    window->setWindowTitle(QString::fromStdString(title));
    place_default(*window);
    // The application, not the window alone, gains or loses the focus: moving between the
    // program's own windows and dialogs changes nothing.
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, window, [](Qt::ApplicationState s) {
        deliver({.kind = WindowEventKind::activate_app, .active = s == Qt::ApplicationActive});
    });
    state().window = window;
    take_window_manager_closes();
    // A quit posted for an earlier window (its destruction posts one) ended that window's run,
    // not this one's.
    QCoreApplication::removePostedEvents(&state().quit_marker, QEvent::User);
    state().quit_marker.reached = false;
    return true;
}

void destroy_top_window()
{
    TopWindow* window = state().window;
    if (!window)
        return;
    deliver({.kind = WindowEventKind::destroy});
    state().timers.clear();
    state().window = nullptr;
    state().pending.reset();
    state().normal_frame.reset();
    state().shift_watch.reset();
    state().smallest = {};
    state().at_default = false;
    delete window;
}

bool top_window_exists() { return state().window != nullptr; }

void show_top_window()
{
    if (state().window)
        state().window->show();
}

void set_top_window_title(const std::string& title)
{
    if (state().window)
        state().window->setWindowTitle(QString::fromStdString(title));
}

std::string top_window_title()
{
    return state().window ? state().window->windowTitle().toStdString() : std::string();
}

void button_edge_colours(uint32_t* highlight, uint32_t* shadow)
{
    *highlight = 0xFFFFFFFFu;
    *shadow = 0xFFA0A0A0u;
    if (QApplication::instance() == nullptr)
        return;
    const QPalette palette = QApplication::palette();
    *highlight = palette.color(QPalette::Light).rgb();
    *shadow = palette.color(QPalette::Dark).rgb();
}

bool set_top_window_icon(const std::string& image_path)
{
    if (!state().window)
        return false;
    const QPixmap image(QString::fromStdString(image_path));
    if (image.isNull())
        return false;
    state().window->setWindowIcon(QIcon(image));
    return true;
}

WindowEventSink set_window_event_sink(WindowEventSink sink) { return std::exchange(state().sink, std::move(sink)); }

bool pump_events()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    settle_frame();
    if (state().window)
        undo_shift(*state().window);
    return std::exchange(state().quit_marker.reached, false);
}

void post_quit() { QCoreApplication::postEvent(&state().quit_marker, new QEvent(QEvent::User)); }

void start_timer(int id, int period_ms)
{
    TopWindow* window = state().window;
    if (!window)
        return;
    QTimer*& timer = state().timers[id];
    if (!timer) {
        timer = new QTimer(window);
        QObject::connect(timer, &QTimer::timeout, [id] { deliver({.kind = WindowEventKind::timer, .timer_id = id}); });
    }
    timer->start(period_ms);
}

void stop_timer(int id)
{
    const auto found = state().timers.find(id);
    if (found == state().timers.end())
        return;
    delete found->second;
    state().timers.erase(found);
}

void present(const gfx::Surface& surface)
{
    const auto* image_surface = dynamic_cast<const gfx::ImageSurface*>(&surface);
    TopWindow* window = state().window;
    if (!image_surface || !window)
        return;
    if (state().paint_painter) {
        // Copied, not blended: transparent pixels show as black.
        image_surface->paint_onto(*state().paint_painter, 0, 0);
        return;
    }
    state().presenting = image_surface;
    window->repaint();
    state().presenting = nullptr;
}

void show_wait_cursor(bool busy)
{
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

struct Cursor {
    Qt::CursorShape shape;
};

const Cursor* wait_cursor()
{
    static const Cursor wait{Qt::WaitCursor};
    return &wait;
}

namespace {
const Cursor* held = nullptr;
}

void hold_cursor(const Cursor* cursor)
{
    if (cursor == nullptr || cursor == held)
        return;
    if (held != nullptr) {
        QApplication::changeOverrideCursor(cursor->shape);
    } else {
        QApplication::setOverrideCursor(cursor->shape);
        // Long work may have run from a dialog or message box: the cursor goes as soon as any event
        // loop waits for the user again, not only the program's own.
        static bool watching = false;
        if (!watching) {
            QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                             [] { release_held_cursor(); });
            watching = true;
        }
    }
    held = cursor;
}

void release_held_cursor()
{
    if (held == nullptr)
        return;
    QApplication::restoreOverrideCursor();
    held = nullptr;
}

const Cursor* held_cursor()
{
    return held;
}

ScreenRect client_screen_rect()
{
    const QWidget* window = state().window;
    if (!window)
        return {};
    const QPoint origin = window->mapToGlobal(QPoint(0, menu_band(window)));
    return {origin.x(), origin.y(), origin.x() + window->width() - 1,
            origin.y() + window->height() - menu_band(window) - 1};
}

ScreenRect frame_screen_rect()
{
    const QWidget* window = state().window;
    if (!window)
        return {};
    const QRect frame = window->frameGeometry();
    return {frame.left(), frame.top(), frame.right(), frame.bottom()};
}

bool has_menu_bar()
{
    return state().window && state().window->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly) != nullptr;
}

int menu_bar_height()
{
    static const int height = [] {
        QMenuBar bar;
        bar.addMenu(QStringLiteral("File"));
        return bar.sizeHint().height();
    }();
    return height;
}

bool get_placement(WindowPlacement& placement)
{
    TopWindow* window = state().window;
    if (!window)
        return false;
    settle_frame();
    placement = {};
    placement.show_command = window->isMinimized()   ? SHOW_MINIMISED
                             : window->isMaximized() ? SHOW_MAXIMISED
                                                     : SHOW_NORMAL;
    // The restored window's outer rectangle: its client rectangle widened by its frame.
    QRect normal = window->normalGeometry();
    if (shift_pending(*window))
        normal = state().shift_watch->placed;
    else if (!normal.isValid())
        normal = window->geometry();
    normal = normal.marginsAdded(restored_frame(*window));
    placement.normal = screen_rect_of(normal);
    return true;
}

namespace {

// A rectangle with wide edges, right and bottom exclusive.
struct Span {
    int64_t left, top, right, bottom;
};

Span span_of(const QRect& r) { return {r.x(), r.y(), int64_t{r.x()} + r.width(), int64_t{r.y()} + r.height()}; }

// The piece of a rectangle's title band that the area shows, as its area in pixels when it is a
// grip (GRAB_WIDTH_PX wide and GRAB_HEIGHT_PX tall, or the whole band of a smaller window), else 0.
// Wide sums: the rectangle may come from a hand-edited file.
int64_t grip_on(int64_t left, int64_t top, int64_t right, int64_t bottom, const Span& area)
{
    const int64_t band_bottom = std::min(bottom, top + TITLE_BAND_PX);
    const int64_t grip_width = std::clamp<int64_t>(right - left, 1, GRAB_WIDTH_PX);
    const int64_t grip_height = std::clamp<int64_t>(band_bottom - top, 1, GRAB_HEIGHT_PX);
    const int64_t width = std::min(right, area.right) - std::max(left, area.left);
    const int64_t height = std::min(band_bottom, area.bottom) - std::max(top, area.top);
    return width >= grip_width && height >= grip_height ? width * height : 0;
}

// The box around the screens' free areas.
QRect free_box()
{
    QRect box;
    for (const QScreen* screen : QGuiApplication::screens())
        box |= screen->availableGeometry();
    return box;
}

// Moves a rectangle no longer or taller than the box into it, as little as it takes.
void move_into(ScreenRect& rect, const QRect& box)
{
    const auto into = [](int64_t low, int64_t high, int64_t box_low, int64_t box_high) {
        return low < box_low ? box_low - low : high > box_high ? box_high - high : 0;
    };
    const int64_t dx = into(rect.left, rect.right, box.x(), int64_t{box.x()} + box.width());
    const int64_t dy = into(rect.top, rect.bottom, box.y(), int64_t{box.y()} + box.height());
    rect = {static_cast<int>(rect.left + dx), static_cast<int>(rect.top + dy), static_cast<int>(rect.right + dx),
            static_cast<int>(rect.bottom + dy)};
}

// How many of the rectangle's pixels the free areas show, each counted once where areas overlap.
int64_t shown_pixels(const Span& rect, const std::vector<Span>& areas)
{
    std::vector<int64_t> xs{rect.left, rect.right};
    std::vector<int64_t> ys{rect.top, rect.bottom};
    for (const Span& a : areas) {
        xs.push_back(std::clamp(a.left, rect.left, rect.right));
        xs.push_back(std::clamp(a.right, rect.left, rect.right));
        ys.push_back(std::clamp(a.top, rect.top, rect.bottom));
        ys.push_back(std::clamp(a.bottom, rect.top, rect.bottom));
    }
    for (auto* cuts : {&xs, &ys}) {
        std::sort(cuts->begin(), cuts->end());
        cuts->erase(std::unique(cuts->begin(), cuts->end()), cuts->end());
    }
    int64_t shown = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i)
        for (size_t j = 0; j + 1 < ys.size(); ++j) {
            const bool covered = std::any_of(areas.begin(), areas.end(), [&](const Span& a) {
                return a.left <= xs[i] && xs[i + 1] <= a.right && a.top <= ys[j] && ys[j + 1] <= a.bottom;
            });
            if (covered)
                shown += (xs[i + 1] - xs[i]) * (ys[j + 1] - ys[j]);
        }
    return shown;
}

// Where a window's edge along one axis may go: where it is, and wherever one of its edges meets
// one of a free area's. The position nearest a window that the free areas show wholly, or that
// shows the most of it, is among them.
std::vector<int64_t> stops(int64_t at, int64_t size, const std::vector<Span>& areas, bool horizontal)
{
    std::vector<int64_t> found{at};
    for (const Span& a : areas) {
        const int64_t low = horizontal ? a.left : a.top;
        const int64_t high = horizontal ? a.right : a.bottom;
        found.insert(found.end(), {low, high - size, low - size, high});
    }
    return found;
}

// Moves a window that some free area offers a grip on to where the free areas show the most of it,
// the whole window wherever it fits, as little as it takes and with its title band still offering
// a grip on one of them.
ScreenRect shown_best(const ScreenRect& rect, const std::vector<Span>& areas)
{
    const int64_t width = int64_t{rect.right} - rect.left;
    const int64_t height = int64_t{rect.bottom} - rect.top;
    Span best{rect.left, rect.top, rect.right, rect.bottom};
    int64_t best_shown = -1;
    int64_t best_distance = 0;
    for (const int64_t x : stops(rect.left, width, areas, true))
        for (const int64_t y : stops(rect.top, height, areas, false)) {
            const Span at{x, y, x + width, y + height};
            if (x < INT_MIN || y < INT_MIN || at.right > INT_MAX || at.bottom > INT_MAX)
                continue;
            const bool grip = std::any_of(areas.begin(), areas.end(), [&](const Span& a) {
                return grip_on(at.left, at.top, at.right, at.bottom, a) > 0;
            });
            if (!grip)
                continue;
            const int64_t shown = shown_pixels(at, areas);
            const int64_t distance = std::abs(x - rect.left) + std::abs(y - rect.top);
            if (shown > best_shown || (shown == best_shown && distance < best_distance)) {
                best = at;
                best_shown = shown;
                best_distance = distance;
            }
        }
    return {static_cast<int>(best.left), static_cast<int>(best.top), static_cast<int>(best.right),
            static_cast<int>(best.bottom)};
}

}  // namespace

ScreenFit fit_on_screens(ScreenRect& rect)
{
    const int64_t left = rect.left, top = rect.top, right = rect.right, bottom = rect.bottom;
    // Together the screens show what fits in the box around their free areas; only a window wider
    // or taller than that is reduced, onto a free area whose screen shows a grip on its title band
    // (under a panel, say) and that then holds one itself.
    const QRect desktop = free_box();
    const bool too_wide = right - left > desktop.width();
    const bool too_tall = bottom - top > desktop.height();
    // The free area showing the largest piece of the title band holds the window.
    std::optional<ScreenRect> held;
    int64_t held_piece = 0;
    std::vector<Span> areas;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect area = screen->availableGeometry();
        areas.push_back(span_of(area));
        if ((too_wide || too_tall) && grip_on(left, top, right, bottom, span_of(screen->geometry())) == 0)
            continue;
        const ScreenRect onto{too_wide ? area.x() : rect.left, too_tall ? area.y() : rect.top,
                              too_wide ? area.x() + area.width() : rect.right,
                              too_tall ? area.y() + area.height() : rect.bottom};
        const int64_t piece = grip_on(onto.left, onto.top, onto.right, onto.bottom, areas.back());
        if (piece > held_piece) {
            held = onto;
            held_piece = piece;
        }
    }
    if (!held)
        return ScreenFit::unreachable;
    const ScreenRect placed = shown_best(*held, areas);
    const bool moved = placed.left != rect.left || placed.top != rect.top;
    rect = placed;
    if (too_wide || too_tall)
        return ScreenFit::reduced;
    return moved ? ScreenFit::moved : ScreenFit::fits;
}

void set_minimum_client_size(int width, int height)
{
    TopWindow* window = state().window;
    if (!window)
        return;
    state().smallest = QSize(width, height + menu_bar_height());
    apply_smallest_size(*window);
    if (state().at_default && !window->isVisible())
        place_default(*window);
}

bool grow_to_usable_size(ScreenRect& rect)
{
    TopWindow* window = state().window;
    if (!window)
        return false;
    const QSize smallest = window->minimumSize()
                               .grownBy(restored_frame(*window))
                               .expandedTo(QSize(GRAB_WIDTH_PX, TITLE_BAND_PX))
                               .boundedTo(largest_free_area());
    bool grown = false;
    if (int64_t{rect.right} - rect.left < smallest.width()) {
        rect.right = static_cast<int>(std::min<int64_t>(int64_t{rect.left} + smallest.width(), INT_MAX));
        rect.left = rect.right - smallest.width();
        grown = true;
    }
    if (int64_t{rect.bottom} - rect.top < smallest.height()) {
        rect.bottom = static_cast<int>(std::min<int64_t>(int64_t{rect.top} + smallest.height(), INT_MAX));
        rect.top = rect.bottom - smallest.height();
        grown = true;
    }
    // Grown past the screens, it grows the other way instead.
    if (grown)
        move_into(rect, free_box());
    return grown;
}

bool set_placement(const WindowPlacement& placement)
{
    TopWindow* window = state().window;
    if (!window)
        return false;
    const QMargins frame = restored(*window) ? frame_now(*window) : restored_frame(*window);
    const ScreenRect& r = placement.normal;
    // Sizes and positions are brought into the window system's range before any sum of them,
    // so no rectangle, however far out, wraps around.
    const auto position = [](int coordinate) { return std::clamp(coordinate, -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX); };
    const auto size = [](int64_t outer, int extra) {
        return static_cast<int>(std::clamp<int64_t>(outer, extra + 1, QWIDGETSIZE_MAX + int64_t{extra}));
    };
    const QRect outer(position(r.left), position(r.top), size(int64_t{r.right} - r.left, frame.left() + frame.right()),
                      size(int64_t{r.bottom} - r.top, frame.top() + frame.bottom()));
    window->setWindowState(Qt::WindowNoState);
    // Without a window manager's frame yet, the frame it will draw is not known.
    if (frame_now(*window).isNull())
        state().pending = PendingPlacement{outer, frame, {}, free_areas()};
    else
        state().pending.reset();
    place_outer(*window, outer, frame);
    state().at_default = false;
    if (placement.show_command == SHOW_MINIMISED || placement.show_command == SHOW_MINIMISED_INACTIVE)
        window->setWindowState(Qt::WindowMinimized);
    else if (placement.show_command == SHOW_MAXIMISED)
        window->setWindowState(Qt::WindowMaximized);
    return true;
}

bool key_held(int virtual_key)
{
    if (state().key_source)
        return state().key_source(virtual_key);
    const Qt::KeyboardModifiers keys = QGuiApplication::queryKeyboardModifiers();
    switch (virtual_key) {
    case vk::shift: return keys & Qt::ShiftModifier;
    case vk::control: return keys & Qt::ControlModifier;
    case vk::alt: return keys & Qt::AltModifier;
    case vk::lbutton: return QGuiApplication::mouseButtons() & Qt::LeftButton;
    case vk::rbutton: return QGuiApplication::mouseButtons() & Qt::RightButton;
    case vk::mbutton: return QGuiApplication::mouseButtons() & Qt::MiddleButton;
    default: return virtual_key > 0 && virtual_key < 256 && state().keys_down[static_cast<size_t>(virtual_key)];
    }
}

void set_key_state_source(std::function<bool(int)> source) { state().key_source = std::move(source); }

const std::atomic<bool>& ctrl_tab_held() { return ctrl_tab_snapshot; }

const std::atomic<bool>& shift_ctrl_held() { return shift_ctrl_snapshot; }

}  // namespace ui
