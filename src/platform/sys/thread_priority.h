// The calling thread's scheduling priority: raised for the time a thread streams from an
// instrument, where the system permits it, and given back afterwards.
#pragma once

// Lowers the calling thread's nice value to -10 and keeps the one it had in `previous`; false
// (and no change) where the system does not permit it.
bool raise_thread_priority(int& previous);
// Gives the calling thread a nice value kept by raise_thread_priority.
void restore_thread_priority(int previous);
