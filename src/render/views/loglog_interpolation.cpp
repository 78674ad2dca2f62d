#include "render/views/loglog_interpolation.h"

#include <cmath>

#include "settings/settings.h"

namespace {

constexpr double SMALLEST_LOG_VALUE = 1e-20;

}  // namespace

double loglog_interpolate(const double* xs, const double* ys, int n, double x, double bandwidth)
{
    if (n < 2 || xs == nullptr || ys == nullptr)
        return NO_TABLE_VALUE;
    int i = 0;
    while (i < n - 1 && !(xs[i] <= x && x < xs[i + 1]))
        ++i;
    if (i == n - 1) {
        if (std::fabs(xs[n - 1] - x) < x * 1e-6 && ys[n - 1] >= SMALLEST_LOG_VALUE)
            return ys[n - 1];
        return NO_TABLE_VALUE;
    }
    if (INI_clip_xDEV && bandwidth > 0 && xs[i] < 0.49 / bandwidth)
        return NO_TABLE_VALUE;
    if (x < SMALLEST_LOG_VALUE || xs[i] < SMALLEST_LOG_VALUE || ys[i] < SMALLEST_LOG_VALUE ||
        ys[i + 1] < SMALLEST_LOG_VALUE)
        return NO_TABLE_VALUE;
    const double lx0 = std::log10(xs[i]);
    const double ly0 = std::log10(ys[i]);
    const double slope = (std::log10(ys[i + 1]) - ly0) / (std::log10(xs[i + 1]) - lx0);
    return std::pow(10.0, ly0 + (std::log10(x) - lx0) * slope);
}
