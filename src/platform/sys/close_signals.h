// SIGTERM and SIGINT as close requests: the handler only notes the signal; the main loop takes
// the note and closes the program the way closing its window does.
#pragma once

void install_close_signal_handlers();
// True once for each noted signal.
bool take_close_signal();
