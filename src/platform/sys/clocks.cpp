#include "platform/sys/clocks.h"

#include <atomic>
#include <ctime>

namespace {

int64_t real_monotonic_ns()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t real_monotonic_ms() { return real_monotonic_ns() / 1000000; }
int64_t real_monotonic_us() { return real_monotonic_ns() / 1000; }

int64_t real_system_time_us()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return (static_cast<int64_t>(ts.tv_sec) + UNIX_EPOCH_SINCE_1601_S) * 1000000 + ts.tv_nsec / 1000;
}

std::atomic<int64_t (*)()> ms_source{real_monotonic_ms};
std::atomic<int64_t (*)()> us_source{real_monotonic_us};
std::atomic<int64_t (*)()> wall_source{real_system_time_us};
std::atomic<uint64_t> generation{0};

}  // namespace

CLOCK_SOURCES set_clock_sources(const CLOCK_SOURCES& sources)
{
    CLOCK_SOURCES old;
    old.monotonic_ms = ms_source.exchange(sources.monotonic_ms ? sources.monotonic_ms : real_monotonic_ms);
    old.monotonic_us = us_source.exchange(sources.monotonic_us ? sources.monotonic_us : real_monotonic_us);
    old.system_time_us = wall_source.exchange(sources.system_time_us ? sources.system_time_us : real_system_time_us);
    ++generation;
    return old;
}

uint64_t clock_sources_generation() { return generation.load(); }

int64_t monotonic_ms() { return ms_source.load()(); }
int64_t monotonic_us() { return us_source.load()(); }
int64_t system_time_us() { return wall_source.load()(); }
