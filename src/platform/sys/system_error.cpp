#include "platform/sys/system_error.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

const char* format_system_error(char* buffer, size_t size, int code)
{
    static char static_text[512];
    if (buffer == nullptr) {
        buffer = static_text;
        size = sizeof static_text;
    }
    if (size == 0)
        return buffer;
    if (code == 0)
        code = errno;
    char work[512];
    const char* text = strerrorname_np(code) != nullptr ? strerror_r(code, work, sizeof work) : nullptr;
    std::snprintf(buffer, size, "%s", text != nullptr && text[0] != '\0' ? text : "Hosed");
    return buffer;
}
