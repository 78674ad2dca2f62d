#include "script/script_number_format.h"

#include "core/c_locale.h"
#include "core/double_format.h"

namespace {

constexpr int FIELD_MAX = 1022;

}  // namespace

bool is_single_float_format(const std::string& format) { return is_one_double_format(format, "aAeEfFgG", FIELD_MAX); }

void c_snprintf_one_double(char* buffer, size_t size, const char* format, double value)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    c_snprintf(buffer, size, format, value);
#pragma GCC diagnostic pop
}
