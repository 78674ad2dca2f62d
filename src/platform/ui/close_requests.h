// Requests to close the program that may come while a modal window's own loop runs, not the main
// loop: a close signal, and the window manager's close of the top window. A request ends every
// modal window open, the innermost first, as Cancel would, and each one that opens until the main
// loop takes the request; the main loop then closes the program as from the top window.
#pragma once

namespace ui {

// From now on, whenever the descriptor turns readable, in whichever loop runs, a signal that
// take_signal takes (which drains the descriptor) becomes a close request. Replaces the descriptor
// watched before; -1 watches none. False when no descriptor is watched.
bool watch_close_signals(int descriptor, bool (*take_signal)());
// Notes a close request. GUI thread.
void request_close();
// True once for the requests noted since the last call.
bool take_close_request();
// Whether a noted request still waits for the main loop to take it.
bool close_request_pending();

}  // namespace ui
