// Close requests that reach the program whatever loop runs. A modal window is ended only once its
// own loop waits for the user again: ended from an event of a loop it opened, its Cancel would
// run inside code that is still showing the inner window, which no user can do.
#include "platform/ui/close_requests.h"

#include "platform/ui/qt_bridge.h"
#include "platform/ui/top_window_qt.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace ui {

namespace {

bool pending = false;
// Counts the requests noted while none was pending: the pending request's number.
unsigned noted = 0;
// The modal windows being asked to cancel for the pending request (one whose Cancel opens a loop
// of its own is not asked again from it), and those that were.
std::vector<QPointer<QWidget>> asked;
// Takes a close signal noted since its descriptor was last drained; null while none is watched.
bool (*signal_taker)() = nullptr;

bool already_asked(const QWidget* window)
{
    return std::any_of(asked.begin(), asked.end(), [&](const QPointer<QWidget>& w) { return w == window; });
}

// Called whenever a loop is about to wait: the innermost modal window's loop, when one is open.
void end_innermost_modal()
{
    if (!pending)
        return;
    auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (modal == nullptr || already_asked(modal))
        return;
    asked.emplace_back(modal);
    const QPointer<QDialog> window(modal);
    // Every modal window of the program cancels through reject(): Escape, the close button, Cancel.
    modal->reject();
    if (window && window->isVisible()) {
        // Refused: the request goes with it, so that the window ending later by OK closes nothing,
        // and a later request asks the window again.
        pending = false;
        asked.clear();
    }
}

void watch_modal_loops()
{
    static bool watching = false;
    if (watching)
        return;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     end_innermost_modal);
    watching = true;
}

xcb_atom_t atom_of(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// The window manager's close of the top window (a WM_DELETE_WINDOW message) as a close request.
// Left to Qt, it is dropped while a modal window blocks the top window, and may meet a modal
// window that an event before it in the same batch opens.
class WindowManagerCloses final : public QAbstractNativeEventFilter {
public:
    explicit WindowManagerCloses(xcb_connection_t* connection)
        : protocols_(atom_of(connection, "WM_PROTOCOLS")), delete_window_(atom_of(connection, "WM_DELETE_WINDOW"))
    {
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        const QWidget* top = top_window_widget();
        if (client->format != 32 || client->type != protocols_ || client->data.data32[0] != delete_window_ ||
            top == nullptr || client->window != top->internalWinId())
            return false;
        request_close();
        return true;
    }

private:
    xcb_atom_t protocols_;
    xcb_atom_t delete_window_;
};

// Drops the user's input while it lives, as a modal window's blocking of the other windows does.
class InputDrop final : public QObject {
public:
    InputDrop() { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override { return event->isInputEvent(); }
};

}  // namespace

void take_window_manager_closes()
{
    static std::unique_ptr<WindowManagerCloses> filter;
    // Other platforms may offer the interface too, without a connection of their own.
    if (filter || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (connection == nullptr)
        return;
    filter = std::make_unique<WindowManagerCloses>(connection);
    qApp->installNativeEventFilter(filter.get());
}

bool watch_close_signals(int descriptor, bool (*take_signal)())
{
    static std::unique_ptr<QSocketNotifier> notifier;
    notifier.reset();
    signal_taker = nullptr;
    if (descriptor < 0 || QCoreApplication::instance() == nullptr)
        return false;
    signal_taker = take_signal;
    notifier = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [take_signal] {
        if (take_signal())
            request_close();
    });
    return true;
}

void request_close()
{
    watch_modal_loops();
    // Numbered from 1: 0 stands for none.
    if (!pending && ++noted == 0)
        noted = 1;
    pending = true;
}

bool take_close_request()
{
    asked.clear();
    return std::exchange(pending, false);
}

unsigned pending_close_request()
{
    // A signal noted while no loop has woken to its descriptor yet is a request too.
    if (signal_taker != nullptr && signal_taker())
        request_close();
    return pending ? noted : 0;
}

bool close_request_pending() { return pending_close_request() != 0; }

bool wait_readable_unless_closing(int descriptor, unsigned known)
{
    if (QCoreApplication::instance() == nullptr) {
        pollfd watched = {descriptor, POLLIN, 0};
        while (::poll(&watched, 1, -1) < 0 && errno == EINTR) {
        }
        return true;
    }
    bool readable = false;
    QSocketNotifier notifier(descriptor, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        readable = true;
        notifier.setEnabled(false);
    });
    // Neither timers nor the user's input: nothing of the program runs meanwhile, but the window
    // manager's close and a close signal's descriptor are seen. Qt counts the window manager's
    // close as input, so the input is dropped here rather than left out of the loop.
    const InputDrop drop;
    const auto closing = [known] {
        const unsigned request = pending_close_request();
        return request != 0 && request != known;
    };
    while (!readable && !closing())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::X11ExcludeTimers);
    return readable;
}

int sleep_unless_closing(int64_t ms)
{
    if (ms <= 0)
        return 0;
    const int timer = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (timer < 0)
        return errno;
    itimerspec due = {};
    due.it_value.tv_sec = static_cast<time_t>(ms / 1000);
    due.it_value.tv_nsec = static_cast<long>(ms % 1000) * 1'000'000;
    int error = 0;
    // Only the request the caller could have seen is let be: a close signal noted since, not yet
    // a request, is a new one and wakes the sleep at once.
    const unsigned known = pending ? noted : 0;
    if (::timerfd_settime(timer, 0, &due, nullptr) == 0)
        wait_readable_unless_closing(timer, known);
    else
        error = errno;
    ::close(timer);
    return error;
}

}  // namespace ui
