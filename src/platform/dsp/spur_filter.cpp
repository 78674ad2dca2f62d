#include "platform/dsp/spur_filter.h"

#include <algorithm>
#include <cstddef>
#include <vector>

bool DSP_spur_filter(const double* trace, double* out, int n, int window, double threshold_dB,
                     double extend_dB)
{
    if (!trace || !out || n < 1)
        return false;
    const int half = std::max(window, 1) / 2;
    std::vector<double> input(trace, trace + n);
    std::vector<double> baseline(static_cast<size_t>(n));
    std::vector<double> scratch;
    for (int i = 0; i < n; ++i) {
        const int first = std::max(0, i - half);
        const int last = std::min(n - 1, i + half);
        scratch.assign(input.begin() + first, input.begin() + last + 1);
        auto middle = scratch.begin() + std::ptrdiff_t(scratch.size() / 2);
        std::nth_element(scratch.begin(), middle, scratch.end());
        baseline[size_t(i)] = *middle;
    }
    std::vector<bool> spur(static_cast<size_t>(n), false);
    auto above = [&](int i, double level) { return input[size_t(i)] - baseline[size_t(i)] > level; };
    for (int i = 0; i < n; ++i) {
        if (spur[size_t(i)] || !above(i, threshold_dB))
            continue;
        int low = i;
        while (low > 0 && above(low - 1, extend_dB))
            --low;
        int high = i;
        while (high + 1 < n && above(high + 1, extend_dB))
            ++high;
        for (int k = low; k <= high; ++k)
            spur[size_t(k)] = true;
    }
    for (int i = 0; i < n; ++i)
        out[i] = spur[size_t(i)] ? baseline[size_t(i)] : input[size_t(i)];
    return true;
}
