#include "script/script_number_format.h"

#include "core/c_locale.h"

#include <cstring>

namespace {

constexpr int FIELD_MAX = 1022;

// Reads decimal digits at i; false when the number passes the limit.
bool read_field(const std::string& format, size_t& i)
{
    int value = 0;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
        value = value * 10 + (format[i] - '0');
        if (value > FIELD_MAX)
            return false;
        ++i;
    }
    return true;
}

}  // namespace

bool is_single_float_format(const std::string& format)
{
    if (format.find('\0') != std::string::npos)
        return false;
    int conversions = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        ++i;
        if (i < format.size() && format[i] == '%')
            continue;
        while (i < format.size() && std::strchr("-+ #0", format[i]) != nullptr)
            ++i;
        if (!read_field(format, i))
            return false;
        if (i < format.size() && format[i] == '.') {
            ++i;
            if (!read_field(format, i))
                return false;
        }
        if (i < format.size() && format[i] == 'l')
            ++i;
        if (i >= format.size() || std::strchr("aAeEfFgG", format[i]) == nullptr)
            return false;
        ++conversions;
    }
    return conversions == 1;
}

void c_snprintf_one_double(char* buffer, size_t size, const char* format, double value)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    c_snprintf(buffer, size, format, value);
#pragma GCC diagnostic pop
}
