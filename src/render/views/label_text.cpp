#include "render/views/label_text.h"

#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstring>

#include "core/assertion.h"
#include "core/c_locale.h"
#include "core/number_helpers.h"
#include "core/time_text.h"
#include "platform/dsp/number_text.h"
#include "settings/settings.h"

namespace {

// The buffer a text goes to, cleared: the caller's, or the function's own when none is given.
struct TEXT_TARGET {
    char* text;
    int size;
};

TEXT_TARGET open_text(char* own, char* buffer, int text_array_size)
{
    if (buffer == nullptr) {
        buffer = own;
        text_array_size = LABEL_TEXT_SIZE;
    }
    VX_ASSERT(text_array_size != -1);
    if (text_array_size < 1)
        return {buffer, 0};
    std::memset(buffer, 0, static_cast<size_t>(text_array_size));
    return {buffer, text_array_size};
}

// Seconds as whole microseconds, truncated; NaN gives 0 and the range ends saturate.
int64_t whole_microseconds(double seconds)
{
    const double us = seconds * 1e6;
    if (std::isnan(us))
        return 0;
    if (us >= 9.2e18)
        return INT64_MAX;
    if (us <= -9.2e18)
        return INT64_MIN;
    return static_cast<int64_t>(us);
}

char* write_text(TEXT_TARGET target, const char* fmt, ...) VARNEX_PRINTF(2, 3);

char* write_text(TEXT_TARGET target, const char* fmt, ...)
{
    if (target.size > 0) {
        va_list args;
        va_start(args, fmt);
        c_vsnprintf(target.text, static_cast<size_t>(target.size), fmt, args);
        va_end(args);
        clean_num(target.text, target.size);
    }
    return target.text;
}

// A duration text of whole microseconds, tidied like the other texts.
char* write_duration(TEXT_TARGET target, double seconds, bool sub_second, bool minutes, bool with_seconds)
{
    format_duration(whole_microseconds(seconds), target.text, static_cast<size_t>(target.size), sub_second, minutes,
                    with_seconds);
    clean_num(target.text, target.size);
    return target.text;
}

// Whole seconds from 1 s up, two significant digits below.
char* seconds_text(TEXT_TARGET target, double seconds)
{
    if (std::fabs(seconds) >= 1)
        return write_text(target, "%" PRId64 "s", round_to_i64(seconds));
    return write_text(target, "%.2lGs", seconds);
}

// Writes the digits of value backwards from end, with a blank before every group of three
// but the first; returns the first character written.
char* write_grouped_digits(char* end, uint64_t value)
{
    int digits = 0;
    do {
        if (digits > 0 && digits % 3 == 0)
            *--end = ' ';
        *--end = static_cast<char>('0' + value % 10);
        value /= 10;
        ++digits;
    } while (value > 0);
    return end;
}

}  // namespace

char* tau_text(double tau, bool force_real, char* buffer, int text_array_size, bool precise)
{
    static char own[LABEL_TEXT_SIZE];
    const TEXT_TARGET target = open_text(own, buffer, text_array_size);
    if (precise)
        return write_text(target, "%.3lfs", tau);
    if (INI_tau_label_exp && !force_real)
        return write_text(target, "%.0lEs", tau);
    return seconds_text(target, tau);
}

char* elapsed_time_text(double seconds, char* buffer, int text_array_size)
{
    static char own[LABEL_TEXT_SIZE];
    const TEXT_TARGET target = open_text(own, buffer, text_array_size);
    if (target.size < 1)
        return target.text;
    switch (INI_linear_X_labels) {
    case 'H':
        return write_duration(target, seconds, false, false, false);
    case 'h':
        return write_duration(target, seconds, true, true, true);
    case 'm':
        return write_duration(target, seconds, false, true, false);
    default:
        return seconds_text(target, seconds);
    }
}

char* freq_khz_text(double hz, char* buffer, int text_array_size)
{
    static char own[LABEL_TEXT_SIZE];
    return write_text(open_text(own, buffer, text_array_size), "%.3lf kHz", hz / 1000);
}

char* freq_khz_int_text(double hz, char* buffer, int text_array_size)
{
    static char own[LABEL_TEXT_SIZE];
    return write_text(open_text(own, buffer, text_array_size), "%" PRId64 " kHz", round_to_i64(hz / 1000));
}

const char* format_grouped_number(double value)
{
    static char text[LABEL_TEXT_SIZE];
    char* end = text + sizeof text - 1;
    *end = 0;
    const int64_t nearest = round_to_i64(value);
    if (nearest <= 0 && !(value >= 0.001))
        return write_grouped_digits(end, 0);
    if (std::fabs(value - static_cast<double>(nearest)) < 0.001)
        return write_grouped_digits(end, static_cast<uint64_t>(nearest));
    const int64_t thousandths = round_to_i64(value * 1000);
    int64_t fraction = thousandths % 1000;
    for (int i = 0; i < 3; ++i, fraction /= 10)
        *--end = static_cast<char>('0' + fraction % 10);
    *--end = '.';
    return write_grouped_digits(end, static_cast<uint64_t>(thousandths / 1000));
}
