// Printf formats of one double, as files, options, plug-ins and scripts hand them over: checked
// before use, never trusted.
#pragma once

#include <string_view>

// Whether the format holds, besides "%%", exactly one conversion
// %[-+ #0]*[0-9]*(.[0-9]*)?l?<c> with <c> one of `conversions`, and width and precision of at
// most `field_max`. A format holding a NUL is refused.
bool is_one_double_format(std::string_view format, const char* conversions, int field_max);
