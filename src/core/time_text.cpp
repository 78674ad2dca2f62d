#include "core/time_text.h"

#include "platform/sys/clocks.h"
#include "platform/sys/file_times.h"

#include <cassert>
#include <cinttypes>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <langinfo.h>
#include <locale.h>
#include <string>

namespace {

int64_t floor_div(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The locale of the date and time texts: the user's, or "C" when it cannot be loaded.
locale_t time_locale()
{
    static const locale_t loc = [] {
        locale_t l = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
        return l ? l : newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
    }();
    return loc;
}

// The "C" locale has no real short date; its numeric American form is replaced by ISO 8601.
bool locale_has_no_short_date(locale_t loc)
{
    return std::strcmp(nl_langinfo_l(D_FMT, loc), "%m/%d/%y") == 0;
}

void append_strftime(std::string& out, const char* format, const tm& t, locale_t loc)
{
    char buffer[128];
    const size_t n = strftime_l(buffer, sizeof buffer, format, &t, loc);
    out.append(buffer, n);
}

void append_number(std::string& out, int value, bool two_digits)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, two_digits ? "%02d" : "%d", value);
    out += buffer;
}

void append_picture(std::string& out, const char* picture, const tm& t, locale_t loc)
{
    const char* p = picture;
    while (*p) {
        const char c = *p;
        if (c == '\'') {
            ++p;
            while (*p) {
                if (*p == '\'') {
                    if (p[1] != '\'')
                        break;
                    ++p;
                }
                out += *p++;
            }
            if (*p)
                ++p;
            continue;
        }
        size_t run = 1;
        while (p[run] == c)
            ++run;
        const bool two = run >= 2;
        switch (c) {
        case 'd':
            if (run >= 4)
                append_strftime(out, "%A", t, loc);
            else if (run == 3)
                append_strftime(out, "%a", t, loc);
            else
                append_number(out, t.tm_mday, two);
            break;
        case 'M':
            if (run >= 4)
                append_strftime(out, "%B", t, loc);
            else if (run == 3)
                append_strftime(out, "%b", t, loc);
            else
                append_number(out, t.tm_mon + 1, two);
            break;
        case 'y':
            if (run >= 3)
                append_number(out, t.tm_year + 1900, false);
            else
                append_number(out, (t.tm_year + 1900) % 100, two);
            break;
        case 'h':
            append_number(out, t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12, two);
            break;
        case 'H':
            append_number(out, t.tm_hour, two);
            break;
        case 'm':
            append_number(out, t.tm_min, two);
            break;
        case 's':
            append_number(out, t.tm_sec, two);
            break;
        case 't': {
            std::string marker;
            append_strftime(marker, "%p", t, loc);
            out += two ? marker : marker.substr(0, 1);
            break;
        }
        case 'g':
            break;
        default:
            out.append(run, c);
            break;
        }
        p += run;
    }
}

}  // namespace

CALENDAR_TIME utc_calendar_time(int64_t time_us)
{
    const int64_t ms = floor_div(time_us, 1000);
    const int64_t seconds = floor_div(ms, 1000);
    const int64_t days_since_1601 = floor_div(seconds, 86400);
    const int64_t second_of_day = seconds - days_since_1601 * 86400;

    // Civil date from a day count relative to 0000-03-01 (proleptic Gregorian calendar).
    const int64_t days_since_1970 = days_since_1601 - UNIX_EPOCH_SINCE_1601_S / 86400;
    const int64_t z = days_since_1970 + 719468;
    const int64_t era = floor_div(z, 146097);
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);

    CALENDAR_TIME c{};
    c.year = static_cast<int>(year);
    c.month = static_cast<int>(month);
    c.day = static_cast<int>(day);
    c.day_of_week = static_cast<int>((days_since_1601 % 7 + 7 + 1) % 7);   // 1601-01-01 was a Monday
    c.hour = static_cast<int>(second_of_day / 3600);
    c.minute = static_cast<int>(second_of_day / 60 % 60);
    c.second = static_cast<int>(second_of_day % 60);
    c.milliseconds = static_cast<int>(ms - seconds * 1000);
    return c;
}

double mjd_now(CALENDAR_TIME* out)
{
    const CALENDAR_TIME c = utc_calendar_time(system_time_us());
    if (out)
        *out = c;
    const int y = c.year;
    const int m = c.month;
    const int day_number = 367 * y - 7 * (y + (m + 9) / 12) / 4 - (3 * ((y + (m - 9) / 7) / 100 + 1)) / 4 + 275 * m / 9 +
                           c.day - 678972;
    return day_number + (c.hour * 3600 + c.minute * 60 + c.second + c.milliseconds * 0.001) / 86400.0;
}

int64_t file_times_us(const char* path, int64_t* creation_us)
{
    int64_t last_write = -1;
    if (!read_file_times_us(path, &last_write, creation_us))
        return -1;
    return last_write;
}

char* format_date_time(char* text, size_t size, int64_t time_us, const char* date_format, const char* time_format)
{
    assert(text != NULL);
    if (text == NULL || size == 0)
        return text;
    if (time_us == 0)
        time_us = system_time_us();

    const time_t seconds = static_cast<time_t>(floor_div(time_us, 1000000) - UNIX_EPOCH_SINCE_1601_S);
    tm local{};
    localtime_r(&seconds, &local);

    const locale_t loc = time_locale();
    const bool iso = locale_has_no_short_date(loc);
    std::string date;
    std::string time;
    if (date_format)
        append_picture(date, date_format, local, loc);
    else
        append_strftime(date, iso ? "%Y-%m-%d" : "%x", local, loc);
    if (time_format)
        append_picture(time, time_format, local, loc);
    else
        append_strftime(time, iso ? "%H:%M:%S" : "%X", local, loc);

    std::snprintf(text, size, "%s %s", date.c_str(), time.c_str());
    return text;
}

char* format_duration(int64_t us, char* text, size_t size, bool sub_second, bool minutes, bool seconds)
{
    assert(text != NULL);
    if (text == NULL || size == 0)
        return text;
    text[0] = 0;
    char* out = text;
    if (us < 0) {
        if (size < 2)
            return text;
        *out++ = '-';
        *out = 0;
        --size;
    }
    // The magnitude in unsigned arithmetic, so that even the most negative value is safe.
    const uint64_t magnitude = us < 0 ? 0 - static_cast<uint64_t>(us) : static_cast<uint64_t>(us);
    const uint64_t rounded_s = magnitude / 1000000 + (magnitude % 1000000 >= 500000 ? 1 : 0);
    constexpr uint64_t YEAR_S = 31556925;
    const int64_t y = static_cast<int64_t>(rounded_s / YEAR_S);
    uint64_t rest = rounded_s % YEAR_S;
    const int64_t d = static_cast<int64_t>(rest / 86400);
    rest %= 86400;
    const int64_t h = static_cast<int64_t>(rest / 3600);
    const int64_t m = static_cast<int64_t>(rest / 60 % 60);
    const int64_t s = static_cast<int64_t>(rest % 60);
    const int64_t all_s = static_cast<int64_t>(rounded_s);

    if (!minutes) {
        if (y > 0)
            std::snprintf(out, size, "%" PRId64 "y %" PRId64 "d %" PRId64 "h", y, d, h);
        else if (d > 0)
            std::snprintf(out, size, "%" PRId64 "d %" PRId64 "h", d, h);
        else
            std::snprintf(out, size, "%" PRId64 "h", h);
    } else if (seconds) {
        if (y > 0)
            std::snprintf(out, size, "%" PRId64 "y %" PRId64 "d %" PRId64 "h %" PRId64 "m %" PRId64 "s", y, d, h, m, s);
        else if (d > 0)
            std::snprintf(out, size, "%" PRId64 "d %" PRId64 "h %" PRId64 "m %" PRId64 "s", d, h, m, s);
        else if (h > 0 && (m > 0 || s > 0))
            std::snprintf(out, size, "%" PRId64 "h %" PRId64 "m %" PRId64 "s", h, m, s);
        else if (h > 0)
            std::snprintf(out, size, "%" PRId64 "h", h);
        else if (m > 0)
            std::snprintf(out, size, "%" PRId64 "m %" PRId64 "s", m, s);
        else if (magnitude > 1000000)
            sub_second ? std::snprintf(out, size, "%2.1lf s", static_cast<double>(magnitude) * 1e-6)
                       : std::snprintf(out, size, "%" PRId64 " s", s);
        else if (!sub_second)
            std::snprintf(out, size, "%" PRId64 " s", all_s);
        else if (magnitude == 0)
            std::snprintf(out, size, "0 s");
        else if (magnitude > 1000)
            std::snprintf(out, size, "%3.3lf ms", static_cast<double>(magnitude) * 0.001);
        else
            std::snprintf(out, size, "%" PRId64 " us", static_cast<int64_t>(magnitude));
    } else {
        if (y > 0)
            std::snprintf(out, size, "%" PRId64 "y %" PRId64 "d %" PRId64 "h %" PRId64 "m", y, d, h, m);
        else if (d > 0)
            std::snprintf(out, size, "%" PRId64 "d %" PRId64 "h %" PRId64 "m", d, h, m);
        else if (h > 0 && (m > 0 || s > 0))
            std::snprintf(out, size, "%" PRId64 "h %" PRId64 "m", h, m);
        else if (h > 0)
            std::snprintf(out, size, "%" PRId64 "h", h);
        else
            std::snprintf(out, size, "%" PRId64 "m", m);
    }
    return text;
}
