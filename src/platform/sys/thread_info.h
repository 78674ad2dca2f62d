// Thread names shown by debuggers and process lists, and the room left on a thread's stack.
#pragma once

#include <cstddef>

inline constexpr int CALLING_THREAD = -1;

// Names the thread with the kernel thread id (CALLING_THREAD for the caller); the kernel keeps
// the first 15 characters. The process's main thread keeps the program's name. Returns 0 or the
// errno value.
int set_thread_name(const char* name, int thread_id);

// Bytes between the caller's stack position and the end of its thread's stack; 0 when the
// stack cannot be queried.
size_t stack_headroom();
