#include "platform/dsp/number_text.h"

#include <locale.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace varnex::dsp {

std::string format_fixed(double value, int decimals)
{
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : format_shortest(value);
}

std::string format_shortest(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

void copy_text(const std::string& text, char* buffer, int size)
{
    if (!buffer || size < 1)
        return;
    const size_t n = std::min(text.size(), size_t(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

}

using namespace varnex::dsp;

namespace {

locale_t c_locale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return locale;
}

bool starts_number(const char* p)
{
    if (std::isdigit((unsigned char)p[0]))
        return true;
    if (p[0] == '.')
        return std::isdigit((unsigned char)p[1]);
    if (p[0] == '+' || p[0] == '-')
        return std::isdigit((unsigned char)p[1]) || (p[1] == '.' && std::isdigit((unsigned char)p[2]));
    return false;
}

}

double fast_atof(const char** text, bool* valid)
{
    if (valid)
        *valid = false;
    if (!text || !*text)
        return 0.0;
    const char* p = *text;
    while (std::isspace((unsigned char)*p))
        ++p;
    const char* number = p;
    double sign = 1.0;
    if (*p == '+' || *p == '-') {
        sign = *p == '-' ? -1.0 : 1.0;
        ++p;
    }
    // The forms some runtimes write for infinities and NaNs.
    struct Special {
        const char* text;
        double value;
    };
    for (const Special& s : {Special{"1.#INF", HUGE_VAL}, Special{"1.#IND", NAN}, Special{"1.#QNAN", NAN},
                             Special{"1.#SNAN", NAN}}) {
        const size_t n = std::strlen(s.text);
        if (strncasecmp(p, s.text, n) == 0) {
            p += n;
            while (std::isalnum((unsigned char)*p))
                ++p;
            *text = p;
            if (valid)
                *valid = true;
            return sign * s.value;
        }
    }
    char* end = nullptr;
    const double value = strtod_l(number, &end, c_locale());
    if (end == number)
        return 0.0;
    *text = end;
    if (valid)
        *valid = true;
    return value;
}

double fast_atof_str(const char* text, bool* valid)
{
    return fast_atof(&text, valid);
}

bool nth_numeric_substring(const char** text, int n, double* out)
{
    if (!text || !*text || n < 1)
        return false;
    int count = 0;
    for (const char* p = *text; *p;) {
        if (!starts_number(p)) {
            ++p;
            continue;
        }
        bool valid = false;
        const char* q = p;
        const double value = fast_atof(&q, &valid);
        if (!valid) {
            ++p;
            continue;
        }
        if (++count == n) {
            if (out)
                *out = value;
            *text = q;
            return true;
        }
        p = q;
    }
    return false;
}

void clean_num(char* text, int size)
{
    if (!text || size < 1)
        return;
    const size_t length = strnlen(text, size_t(size));
    std::string out;
    out.reserve(length);
    size_t i = 0;
    auto digit = [&](size_t k) { return k < length && std::isdigit((unsigned char)text[k]); };
    while (i < length) {
        const bool boundary = i == 0 || !(std::isalnum((unsigned char)text[i - 1]) || text[i - 1] == '.');
        if (!digit(i) || !boundary) {
            out += text[i++];
            continue;
        }
        std::string mantissa;
        while (digit(i))
            mantissa += text[i++];
        if (i < length && text[i] == '.') {
            size_t j = i + 1;
            std::string fraction;
            while (digit(j))
                fraction += text[j++];
            while (!fraction.empty() && fraction.back() == '0')
                fraction.pop_back();
            if (!fraction.empty())
                mantissa += "." + fraction;
            i = j;
        }
        out += mantissa;
        if (i < length && (text[i] == 'e' || text[i] == 'E')) {
            size_t j = i + 1;
            const char sign = (j < length && (text[j] == '+' || text[j] == '-')) ? text[j++] : '+';
            if (digit(j)) {
                size_t first = j;
                while (digit(j))
                    ++j;
                while (first + 1 < j && text[first] == '0')
                    ++first;
                if (!(j - first == 1 && text[first] == '0')) {
                    out += text[i];
                    if (sign == '-')
                        out += '-';
                    out.append(text + first, j - first);
                }
                i = j;
            }
        }
    }
    std::memcpy(text, out.c_str(), out.size() + 1);
}

void remove_trailing_zeroes(char* text, char point)
{
    if (!text)
        return;
    char* dot = std::strchr(text, point);
    if (!dot)
        return;
    for (const char* p = dot + 1; *p; ++p)
        if (!std::isdigit((unsigned char)*p))
            return;
    char* end = text + std::strlen(text);
    while (end > dot + 1 && end[-1] == '0')
        --end;
    if (end == dot + 1)
        end = dot;
    *end = '\0';
}

const char* power_string(double power)
{
    thread_local char text[64];
    std::string s;
    if (power == std::floor(power) && std::fabs(power) < 400) {
        const int p = int(power);
        if (p >= -3 && p <= 5)
            s = format_fixed(std::pow(10.0, p), p < 0 ? -p : 0);
        else
            s = "1E" + std::to_string(p);
    } else {
        s = format_shortest(std::pow(10.0, power));
    }
    copy_text(s, text, sizeof text);
    return text;
}

double quantize_to_decile(double value)
{
    if (value == 0.0 || !std::isfinite(value))
        return value;
    const double magnitude = std::fabs(value);
    const int decade = int(std::floor(std::log10(magnitude)));
    double steps;
    double result;
    if (decade >= 0) {
        const double step = std::pow(10.0, decade);
        steps = std::round(magnitude / step);
        result = steps * step;
    } else {
        const double inverse = std::pow(10.0, -decade);
        steps = std::round(magnitude * inverse);
        result = steps / inverse;
    }
    return std::copysign(result, value);
}
