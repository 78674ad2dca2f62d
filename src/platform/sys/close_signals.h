// SIGTERM, SIGINT and SIGHUP as close requests: the handler only notes the signal and wakes a
// descriptor; the main loop takes the note and closes the program the way closing its window
// does. A terminal that hangs up asks the program to close, not to end at once. SIGTERM asks for
// an end that nobody answers: the program ends without its question whether to close, and so
// does any close signal that comes while that question is open (a second Ctrl+C).
#pragma once

// Installs the handler of each signal that is not ignored (a signal ignored when the program
// started stays ignored) and unblocks it in the calling thread; the first call also makes the
// descriptor, later ones keep it. False when no descriptor could be made: the signals are still
// noted, for the main loop alone.
bool install_close_signal_handlers();
// True once for each noted signal.
bool take_close_signal();
// Whether a noted signal waits to be taken, leaving it noted: for a wait that must end when the
// program is asked to close.
bool close_signal_noted();
// Readable while a noted signal waits to be taken: for an event loop other than the main loop's
// (a modal window's) to wake on. -1 before the handlers are installed.
int close_signal_descriptor();

// Marks the time the program's question whether to end is open: a close signal meanwhile asks for
// the end without the question.
void set_close_question_open(bool open);
// True once for the close signals noted that ask for the end without a question: SIGTERM, and any
// close signal while the question whether to end was open.
bool take_unasked_end();
// Whether such a signal waits to be taken, leaving it noted: for what would hold the end up.
bool unasked_end_noted();
