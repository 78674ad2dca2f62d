// The system's text for an error code.
#pragma once

#include <cstddef>

// The text for the errno value code (the current errno for 0), at most size - 1 characters,
// into the buffer, or into a static 512-byte buffer when the buffer is null (main thread only);
// "Hosed" when the system has no text for the code. Returns the text.
const char* format_system_error(char* buffer, size_t size, int code);
