// Number text in the "C" locale, whatever locale Qt or the user has set: every number written
// to or read from a file goes through these.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "core/reporting.h"

int c_vsnprintf(char* buffer, size_t size, const char* fmt, va_list args);
int c_snprintf(char* buffer, size_t size, const char* fmt, ...) VARNEX_PRINTF(3, 4);

// strtod in the "C" locale (correctly rounded) that also takes the forms other runtimes write
// for infinities and NaNs: "1.#INF", "1.#IND", "1.#QNAN" and "1.#SNAN" in any case, with the
// digits that follow and the exponent that "%E" writes after them ("-1.#INF000000000000E+000").
// *end: past the number, or text when there is none.
double c_strtod(const char* text, char** end);
