// A printf-like sink that keeps every text it is given, for tests of what code reports through a
// function pointer of that form (the warning a caller names, a plug-in's host services).
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

// The texts given to record_printf, oldest first; a test clears it before it acts.
inline std::vector<std::string> recorded_printf;

inline void record_printf(const char* fmt, ...)
{
    char text[2048];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    recorded_printf.emplace_back(text);
}
