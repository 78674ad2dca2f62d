// Replaces the program's clocks with hand-driven ones for the life of the object. The fakes start
// where the real clocks stand, so timers already running see time go on smoothly.
#pragma once

#include "platform/sys/clocks.h"

#include <atomic>
#include <cstdint>

class FakeClocks {
public:
    FakeClocks()
    {
        ms = monotonic_ms();
        us = monotonic_us();
        wall = system_time_us();
        previous = set_clock_sources({[] { return ms.load(); }, [] { return us.load(); }, [] { return wall.load(); }});
    }
    ~FakeClocks() { set_clock_sources(previous); }
    FakeClocks(const FakeClocks&) = delete;
    FakeClocks& operator=(const FakeClocks&) = delete;

    // Moves both monotonic clocks (and the wall clock) on by the same time.
    static void advance_us(int64_t step)
    {
        const int64_t before_us = us.load();
        us += step;
        ms = ms.load() + (us.load() / 1000 - before_us / 1000);
        wall += step;
    }
    static void advance_ms(int64_t step) { advance_us(step * 1000); }

    static inline std::atomic<int64_t> ms{0};
    static inline std::atomic<int64_t> us{0};
    static inline std::atomic<int64_t> wall{0};

private:
    CLOCK_SOURCES previous{};
};
