#include "calvaro/engine/spur_table.h"

#include "platform/dsp/polyfit.h"
#include "platform/dsp/spur_filter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int64_t SPUR_LIFETIME_US = 6000000;
constexpr int PEAK_SEARCH_SPAN = 200;
constexpr int MAX_DEGREE = 10;

}  // namespace

bool fit_residuals(const double* y, const double* x, int n, double* out, int degree, int pieces, double width_db)
{
    if (degree >= MAX_DEGREE || n < 1) {
        return false;
    }
    std::vector<double> smooth(static_cast<size_t>(n));
    if (!DSP_spur_filter(y, smooth.data(), n, n / 25, width_db, width_db / 3)) {
        return false;
    }
    const double log_first = std::log10(x[0]);
    const double log_span = std::log10(x[n - 1]) - log_first;
    int start = 0;
    for (int p = 0; p < pieces && start < n; ++p) {
        const double boundary = std::pow(10.0, log_first + (p + 1) * log_span / pieces) + x[start];
        int end = n - 1;
        for (int k = start + 1; k < n; ++k) {
            if (x[k] >= boundary) {
                end = k - 1;
                break;
            }
        }
        // A piece too short for its polynomial is widened downwards, or upwards at the start.
        int first = start;
        if (end - first + 1 <= degree) {
            first = std::max(0, end - degree);
            end = std::min(n - 1, std::max(end, first + degree));
        }
        double coefficients[MAX_DEGREE + 1] = {};
        if (!DSP_polyfit(x + first, smooth.data() + first, end - first + 1, degree, coefficients)) {
            return false;
        }
        for (int k = first; k <= end; ++k) {
            out[k] = y[k] - DSP_polyval(x[k], coefficients, degree);
        }
        start = end + 1;
    }
    return true;
}

void detect_spurs(SPUR_TABLE& table, const double* trace, const double* offsets, const double* normalisation, int n,
                  double threshold_db, int64_t now_us)
{
    if (n < 100 || table.count >= SPUR_TABLE_SIZE) {
        return;
    }
    std::vector<double> residual(static_cast<size_t>(n));
    if (!fit_residuals(trace, offsets, n, residual.data(), 2, 13, threshold_db)) {
        return;
    }
    for (int i = 0; i < n;) {
        const double t = threshold_db + 3.0 * (n - i) / n;
        // A residual that is not a number stands above nothing.
        if (!(residual[static_cast<size_t>(i)] >= t)) {
            ++i;
            continue;
        }
        int lo = 0;
        for (int k = i; k >= 0; --k) {
            if (residual[static_cast<size_t>(k)] < 0) {
                lo = k;
                break;
            }
        }
        const int stop = std::min(i + PEAK_SEARCH_SPAN, n - 1);
        if (i >= stop) {
            break;
        }
        int peak = i;
        double largest = residual[static_cast<size_t>(i)];
        int hi = stop;
        for (int k = i; k < stop; ++k) {
            const double r = residual[static_cast<size_t>(k)];
            if (k > i && r < largest && r <= t && r > residual[static_cast<size_t>(k - 1)]) {
                hi = k - 1;
                break;
            }
            if (r >= largest) {
                largest = r;
                peak = k;
            }
        }
        SPUR_ENTRY* entry = nullptr;
        for (int k = 0; k < table.count; ++k) {
            if (table.entries[static_cast<size_t>(k)].offset_hz == offsets[peak]) {
                entry = &table.entries[static_cast<size_t>(k)];
                break;
            }
        }
        const double level = trace[peak] + normalisation[peak];
        if (entry != nullptr) {
            entry->level_dbc = std::max(entry->level_dbc, level);
            ++entry->hits;
        } else if (table.count < SPUR_TABLE_SIZE) {
            entry = &table.entries[static_cast<size_t>(table.count++)];
            *entry = SPUR_ENTRY{};
            entry->level_dbc = level;
        }
        if (entry != nullptr) {
            entry->upper_width_bins = hi - peak;
            entry->lower_width_bins = peak - lo;
            entry->upper_width_hz = offsets[hi] - offsets[peak];
            entry->lower_width_hz = offsets[peak] - offsets[lo];
            entry->lower_edge_hz = offsets[lo];
            entry->upper_edge_hz = offsets[hi];
            entry->upper_noise_db = trace[hi];
            entry->lower_noise_db = trace[lo];
            entry->offset_hz = offsets[peak];
            entry->detected_us = now_us;
            table.peak_width = std::max(table.peak_width, hi - lo);
        }
        i = hi + 1;
    }
    std::stable_sort(table.entries.begin(), table.entries.begin() + table.count,
                     [](const SPUR_ENTRY& a, const SPUR_ENTRY& b) { return a.offset_hz < b.offset_hz; });
    table.peak_count = std::max(table.peak_count, table.count);
}

void age_spur_table(SPUR_TABLE& table, int64_t now_us)
{
    if (now_us == 0) {
        table.count = 0;
        return;
    }
    const auto end = std::remove_if(table.entries.begin(), table.entries.begin() + table.count,
                                    [now_us](const SPUR_ENTRY& e) { return now_us - e.detected_us > SPUR_LIFETIME_US; });
    table.count = static_cast<int>(end - table.entries.begin());
}

double rounded_spur_offset(double offset_hz)
{
    const double step = std::min(10.0, std::pow(10.0, std::ceil(std::log10(offset_hz * 1000)) - 5));
    return std::round(offset_hz / step) * step;
}

void floor_points(bool highest_offsets, int first, int count, const double* levels, const double* offsets,
                  bool estimator_power, double* out_levels, double* out_offsets, int* n, int capacity)
{
    const int last = first + count - 1;
    const int d = std::min(count, 32) / 2;
    const int points = highest_offsets ? 3 : 2;
    for (int k = 0; k < points && *n < capacity; ++k) {
        int centre = first;
        int at = first;
        if (k == 1) {
            centre = first + static_cast<int>(std::lround(count * 0.1 * std::sqrt(10.0)));
            at = std::min(centre, last);
        } else if (k == 2) {
            centre = first + count;
            at = last;
        }
        centre = std::min(centre, last);
        const int from = std::max(centre - d, first);
        const int to = std::min(centre + d, last);
        double sum = 0;
        for (int j = from; j <= to; ++j) {
            sum += levels[j];
        }
        out_levels[*n] = sum / (to - from + 1) + (estimator_power ? 3.0 : 0.0);
        out_offsets[*n] = offsets[at];
        ++*n;
    }
}
