// Texts of time: the Modified Julian Date, file times, local date and time, durations.
// Times are microseconds since 1601-01-01 00:00 UTC unless said otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

struct CALENDAR_TIME {
    int year;
    int month;         // 1..12
    int day_of_week;   // 0 = Sunday
    int day;           // 1..31
    int hour;
    int minute;
    int second;
    int milliseconds;
};

// The UTC calendar time of a time in microseconds since 1601.
CALENDAR_TIME utc_calendar_time(int64_t time_us);

// The current UTC time as a Modified Julian Date with the fraction of the day; the calendar
// time it was computed from goes to out when given.
double mjd_now(CALENDAR_TIME* out);

// The last-write time of a file, -1 when it cannot be read; its creation time goes to
// creation_us when given.
int64_t file_times_us(const char* path, int64_t* creation_us);

// "date time" in local time for a time (0 = now), with date and time pictures of the letters
// d dd ddd dddd M MM MMM MMMM y yy yyyy and h hh H HH m mm s ss t tt, text in single quotes taken
// as it is; a null picture selects the locale's short form. At most size - 1 characters.
char* format_date_time(char* text, size_t size, int64_t time_us, const char* date_format, const char* time_format);

// A duration such as "1h 2m 3s", rounded to whole seconds, with years and days when present;
// see the forms in time_text.cpp. At most size - 1 characters.
char* format_duration(int64_t us, char* text, size_t size, bool sub_second, bool minutes, bool seconds);
