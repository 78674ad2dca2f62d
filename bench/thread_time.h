// The calling thread's CPU seconds, for benchmarks that time a baseline beside their subject in
// the same iterations: neither counts time the thread spent waiting for a core.
#pragma once

#include <ctime>

inline double thread_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}
