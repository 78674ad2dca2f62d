#include "core/double_format.h"

#include <cstring>

namespace {

// Reads the decimal digits at i; false when their number passes the limit.
bool read_field(std::string_view format, size_t& i, int field_max)
{
    int value = 0;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
        value = value * 10 + (format[i] - '0');
        if (value > field_max)
            return false;
        ++i;
    }
    return true;
}

}  // namespace

bool is_one_double_format(std::string_view format, const char* conversions, int field_max)
{
    if (format.find('\0') != std::string_view::npos)
        return false;
    int count = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        ++i;
        if (i < format.size() && format[i] == '%')
            continue;
        while (i < format.size() && std::strchr("-+ #0", format[i]) != nullptr)
            ++i;
        if (!read_field(format, i, field_max))
            return false;
        if (i < format.size() && format[i] == '.') {
            ++i;
            if (!read_field(format, i, field_max))
                return false;
        }
        if (i < format.size() && format[i] == 'l')
            ++i;
        if (i >= format.size() || std::strchr(conversions, format[i]) == nullptr)
            return false;
        ++count;
    }
    return count == 1;
}
