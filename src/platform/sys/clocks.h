// The clocks of the program: a millisecond and a microsecond monotonic clock and the UTC wall
// clock. Each can be replaced (tests install fakes), so no caller needs to wait on real time.
#pragma once

#include <cstdint>

struct CLOCK_SOURCES {
    int64_t (*monotonic_ms)();     // milliseconds since an arbitrary start, never wraps
    int64_t (*monotonic_us)();     // microseconds since an arbitrary start, never wraps
    int64_t (*system_time_us)();   // UTC wall clock, microseconds since 1601-01-01 00:00
};

// Installs the given sources (a null member selects the real clock) and returns the previous set.
CLOCK_SOURCES set_clock_sources(const CLOCK_SOURCES& sources);

// Counts the calls of set_clock_sources: a reader that compares readings of a clock across
// calls sees by a change that they came from different sources.
uint64_t clock_sources_generation();

int64_t monotonic_ms();
int64_t monotonic_us();
int64_t system_time_us();

// The 32-bit millisecond tick of deadlines such as alert_deadline; wraps after 49.7 days.
inline uint32_t time_get_time() { return static_cast<uint32_t>(monotonic_ms()); }

// Seconds from 1601-01-01 to 1970-01-01.
inline constexpr int64_t UNIX_EPOCH_SINCE_1601_S = 11644473600;
