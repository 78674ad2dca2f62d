#include "nordane/engine/engine_host.h"

#include <cstdarg>
#include <cstdio>

void host_printf(NOISE_HOST& host, REPORT level, const char* fmt, ...)
{
    char text[1024];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    host.report(level, text);
}
