// Two doubles side by side, one register where the machine has two-lane registers: for loops
// that run two channels, or two copies of a filter, at once. Each lane rounds as a double does.
#pragma once

#include <cstring>

typedef double DSP_PAIR __attribute__((vector_size(2 * sizeof(double))));

inline DSP_PAIR DSP_load_pair(const double* p)
{
    DSP_PAIR v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void DSP_store_pair(double* p, DSP_PAIR v)
{
    std::memcpy(p, &v, sizeof v);
}
