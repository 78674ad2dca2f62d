// Number text in the "C" locale, whatever locale Qt or the user has set: every number written
// to or read from a file goes through these.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "core/reporting.h"

int c_vsnprintf(char* buffer, size_t size, const char* fmt, va_list args);
int c_snprintf(char* buffer, size_t size, const char* fmt, ...) VARNEX_PRINTF(3, 4);

// strtod in the "C" locale that also takes the "1.#INF" and "1.#IND" forms of other runtimes.
double c_strtod(const char* text, char** end);
