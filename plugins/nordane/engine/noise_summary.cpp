#include "nordane/engine/noise_summary.h"

#include "platform/dsp/detrend.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

constexpr double NONE_YET = -1.797e308;

} // namespace

double spur_label_offset(double offset)
{
    double step = std::min(10.0, std::pow(10.0, std::ceil(std::log10(offset * 1000.0)) - 5.0));
    return std::round(offset / step) * step;
}

void stage_floor_points(int segment, int first, int bins, const double* floor, const double* offsets,
                        double* levels, double* point_offsets, int* count, int capacity)
{
    int last = first + bins - 1;
    int half = std::min(bins, 32) / 2;
    int points = segment == 0 ? 5 : 4;
    for (int p = 0; p < points && *count < capacity; ++p) {
        double f = p == 0 ? 0.0 : std::pow(10.0, p / 4.0);
        int centre = std::min(last, first + static_cast<int>(std::lround(bins * f * 0.1)));
        int lo = std::max(first, centre - half);
        int hi = std::min(last, centre + half);
        double sum = 0.0;
        for (int j = lo; j <= hi; ++j)
            sum += floor[j];
        levels[*count] = sum / (hi - lo + 1) + FLOOR_MARGIN_DB;
        point_offsets[*count] = offsets[p == 0 ? lo : p == 4 ? hi : centre];
        *count += 1;
    }
}

void find_spurs(std::vector<SPUR>& list, const double* levels, const double* offsets, const double* correction,
                int n, const SPUR_SEARCH& search, double* work)
{
    if (n < search.min_window || static_cast<int>(list.size()) >= SPUR_LIST_CAPACITY)
        return;
    int window = std::max(search.min_window, n / search.window_divisor);
    int advance = std::max(1, static_cast<int>(std::lround((1.0 - search.window_overlap) * window)));
    int last = n - 1;
    int start = 0;
    int end = 0;
    const double a = search.smoothing;
    do {
        end = start + window;
        if (end + advance >= last)
            end = last;
        int m = end - start;
        std::copy(levels + start, levels + end, work);
        DSP_remove_linear(work, m);
        double t = work[0];
        double previous_residual = NONE_YET;
        int foot = -1;
        for (int i = 0; i < m; ++i) {
            t = a * t + (1.0 - a) * work[i];
            double r = work[i] - t;
            if (previous_residual > r)
                foot = i;
            previous_residual = r;
            // A residual that is not a number stands above nothing.
            if (!(r >= search.threshold_db) || foot < 0)
                continue;
            // The peak and its far foot on the levels themselves.
            double maximum = -DBL_MAX, previous = 0.0;
            int peak = -1, far = -1;
            for (int j = i; j < m; ++j) {
                double x = levels[start + j];
                if (x >= maximum) {
                    peak = j;
                    maximum = x;
                } else if (x > previous) {
                    far = j;
                    break;
                }
                previous = x;
            }
            if (far < 0)
                break;
            int p = start + peak, near = start + foot, f = start + far;
            // The walk goes on at the far foot, over a freshly detrended rest of the window.
            previous_residual = NONE_YET;
            foot = far;
            i = far - 1;
            if (m - far > 6) {
                std::copy(levels + f, levels + end, work + far);
                DSP_remove_linear(work + far, m - far);
                t = work[far];
            }
            // Overlapping windows meet a line twice, the second time possibly past its top:
            // a peak within a recorded spur's feet is that spur.
            bool known = std::any_of(list.begin(), list.end(), [&](const SPUR& s) {
                return p >= s.peak - s.lower_bins && p <= s.peak + s.upper_bins;
            });
            if (known || static_cast<int>(list.size()) >= SPUR_LIST_CAPACITY)
                continue;
            SPUR spur;
            spur.peak = p;
            spur.level = levels[p] + correction[p];
            spur.offset = offsets[p];
            spur.upper_bins = f - p;
            spur.lower_bins = p - near;
            spur.upper_width = offsets[f] - offsets[p];
            spur.lower_width = offsets[p] - offsets[near];
            spur.upper_foot = levels[f];
            spur.lower_foot = levels[near];
            list.push_back(spur);
        }
        start += advance;
    } while (end < last);
    std::sort(list.begin(), list.end(), [](const SPUR& x, const SPUR& y) { return x.peak < y.peak; });
}
