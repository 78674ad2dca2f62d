// Requests to close the program that may come while a modal window's own loop runs, not the main
// loop: a close signal, and the window manager's close of the top window. A request ends every
// modal window open, the innermost first, as Cancel would, and each one that opens until the main
// loop takes the request; the main loop then closes the program as from the top window. A window
// that refuses Cancel drops the request, and the next request asks it again.
#pragma once

#include <cstdint>

namespace ui {

// From now on, whenever the descriptor turns readable, in whichever loop runs, a signal that
// take_signal takes (which drains the descriptor) becomes a close request. Replaces the descriptor
// watched before; -1 watches none. False when no descriptor is watched.
bool watch_close_signals(int descriptor, bool (*take_signal)());
// Notes a close request. GUI thread.
void request_close();
// True once for the requests noted since the last call.
bool take_close_request();
// The number of the request that waits for the main loop to take it, the same until it is taken
// and another for the next one; 0 while none waits. A close signal noted on the watched
// descriptor becomes a request first.
unsigned pending_close_request();
// Whether a noted request still waits for the main loop to take it (pending_close_request).
bool close_request_pending();
// Waits until the descriptor turns readable or a close request waits other than the one numbered
// `known` (pending_close_request; 0 ends the wait on any), handling meanwhile only the window
// system's events: no timer runs, the user's input is dropped as while a modal window is open, but
// the window manager's close and the watched close signals are seen. True when the descriptor
// turned readable. Without an application (no windows, no watched signals) it waits for the
// descriptor alone. GUI thread.
bool wait_readable_unless_closing(int descriptor, unsigned known = 0);
// Sleeps ms milliseconds on the monotonic clock as wait_readable_unless_closing waits, waking
// early when a close request comes; a request already waiting at the call does not wake it, but a
// close signal noted before the call and not yet taken does.
// Returns 0, or the errno value when no timer could be made (it then has not slept). GUI thread.
int sleep_unless_closing(int64_t ms);

}  // namespace ui
