// The user-interface layer's application object, window handles and the GUI thread.
//
// Every window of the program belongs to the GUI thread (the thread that called ui_startup).
// Other threads reach it through run_on_gui_thread, which queues a call and blocks until the
// GUI thread has run it. The GUI thread runs queued calls from its event loop, and also while
// it waits for a lock through ui_lock: the GUI thread never blocks plainly on a lock that a
// worker may hold (app_lock, a slot's lock), because that worker may itself be waiting for a
// queued call, such as a message box, and both would wait for ever.
#pragma once

#include <functional>

// Any top-level window (a dialog, a message box's owner, the main window); opaque.
struct UiWindow;

// Creates the application object once, on the calling thread, which becomes the GUI thread.
// Later calls only take queued calls again after ui_shutdown. Returns false when no application
// object could be created, or when the process's one was made elsewhere without widgets.
bool ui_startup();

// True when the application object exists.
bool ui_started();

// True on the GUI thread.
bool ui_on_gui_thread();

// Runs fn on the GUI thread and returns when it has run: at once on the GUI thread, otherwise
// queued and waited for. Returns false, without running fn, when there is no GUI thread or
// the layer has been shut down.
bool run_on_gui_thread(const std::function<void()>& fn);

// Queues fn for the GUI thread and returns at once, from any thread (the GUI thread's own calls
// run later too). Returns false when there is no GUI thread or the layer has been shut down.
bool post_to_gui_thread(const std::function<void()>& fn);

// GUI thread: runs every queued call now. Returns the number run.
int ui_run_pending_calls();

// GUI thread: runs the queued calls, then waits up to one millisecond for another one to
// arrive. Other threads: does nothing. The building block of ui_lock.
void ui_wait_servicing_calls();

// Processes pending window events without blocking (the main loop's pump).
void ui_process_events();

// Answers every queued call that has not run with "not run" and refuses new ones; called
// before the application object goes away.
void ui_shutdown();

// Takes a lock (std::recursive_mutex, std::mutex, or anything with try_lock). On the GUI
// thread it never blocks plainly: while the lock is held elsewhere it runs queued calls, so a
// worker that holds the lock and waits for a message box is answered and can release it.
template <class Lockable>
void ui_lock(Lockable& lock)
{
    if (!ui_on_gui_thread()) {
        lock.lock();
        return;
    }
    while (!lock.try_lock())
        ui_wait_servicing_calls();
}
