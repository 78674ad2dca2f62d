#include "common/number_field.h"

#include "core/c_locale.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>

namespace {

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

bool parse_whole_field(const std::string& field, long long& value)
{
    const char* first = field.data();
    const char* last = first + field.size();
    const char* digits = first != last && (*first == '+' || *first == '-') ? first + 1 : first;
    // from_chars takes a '-' but no '+', and neither before a second sign.
    if (digits == last || !is_digit(*digits)) {
        return false;
    }
    long long read = 0;
    const auto [end, error] = std::from_chars(*first == '-' ? first : digits, last, read);
    if (end != last) {
        return false;
    }
    value = error == std::errc::result_out_of_range ? (*first == '-' ? LLONG_MIN : LLONG_MAX) : read;
    return true;
}

bool parse_decimal_field(const std::string& field, double& value)
{
    // strtod would skip white space before the number.
    if (field.empty() || !(is_digit(field[0]) || field[0] == '+' || field[0] == '-' || field[0] == '.')) {
        return false;
    }
    char* end = nullptr;
    const double read = c_strtod(field.c_str(), &end);
    if (end != field.c_str() + field.size() || !std::isfinite(read)) {
        return false;
    }
    value = read;
    return true;
}

bool read_row_field(const std::string& field, const char* name, long long& value, std::string& refusal)
{
    if (field.empty() || parse_whole_field(field, value)) {
        return true;
    }
    refusal = std::string(name) + " \"" + shown_field(field) + "\" is not a whole number";
    return false;
}

bool read_row_field(const std::string& field, const char* name, double& value, std::string& refusal)
{
    if (field.empty() || parse_decimal_field(field, value)) {
        return true;
    }
    refusal = std::string(name) + " \"" + shown_field(field) + "\" is not a number";
    return false;
}

bool read_row_field(const std::string& field, const char* name, long long& value, long long lowest,
                    long long highest, std::string& refusal)
{
    if (!read_row_field(field, name, value, refusal)) {
        return false;
    }
    if (value >= lowest && value <= highest) {
        return true;
    }
    refusal = std::string(name) + " " + std::to_string(value) + " is outside " + std::to_string(lowest) + " to " +
              std::to_string(highest);
    return false;
}

std::string shown_field(const std::string& field)
{
    std::string text;
    for (const char c : field) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u == 0) {
            text += "\\0";
        } else if (u < 0x20 || u == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", u);
            text += escape;
        } else {
            text += c;
        }
    }
    return text;
}
