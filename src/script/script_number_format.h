// The number formats that ScriptNumVal accepts: besides "%%", exactly one conversion
// %[-+ #0]*[0-9]*(.[0-9]*)?l?[aAeEfFgG] with width and precision of at most 1022.
#pragma once

#include <cstddef>
#include <string>

bool is_single_float_format(const std::string& format);
// Formats the value with such a format in the "C" locale.
void c_snprintf_one_double(char* buffer, size_t size, const char* format, double value);
