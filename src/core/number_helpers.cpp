#include "core/number_helpers.h"

#include "core/reporting.h"

#include <cmath>
#include <limits>

namespace {

template <typename Int>
Int round_half_away(double x)
{
    if (std::isnan(x))
        return 0;
    // std::round, not trunc(x + 0.5): adding 0.5 rounds 0.49999999999999994 up to 1.
    const double r = std::round(x);
    // The limits as doubles: the lower one exactly, the upper one rounded up to 2^(bits-1).
    if (r >= -static_cast<double>(std::numeric_limits<Int>::min()))
        return std::numeric_limits<Int>::max();
    if (r <= static_cast<double>(std::numeric_limits<Int>::min()))
        return std::numeric_limits<Int>::min();
    return static_cast<Int>(r);
}

}  // namespace

int64_t round_to_i64(double x) { return round_half_away<int64_t>(x); }
int32_t round_to_i32(double x) { return round_half_away<int32_t>(x); }

double round_to_step(double value, double step)
{
    return static_cast<double>(round_to_i64(value / step)) * step;
}

int32_t decade_of(double x)
{
    if (!(x > 0))
        return DECADE_OF_NONPOSITIVE;
    if (std::isinf(x))
        return DECADE_OF_INFINITY;
    return static_cast<int32_t>(std::floor(std::log10(x)));
}

double clamp_double(double value, double low, double high)
{
    if (!(value >= low))
        return low;
    return value > high ? high : value;
}

double lerp(double x, double x0, double x1, double y0, double y1)
{
    return y0 + (y1 - y0) * (x - x0) / (x1 - x0);
}

double log_lerp(double x, double x0, double x1, double y0, double y1)
{
    return y0 + (y1 - y0) * (std::log(x) - std::log(x0)) / (std::log(x1) - std::log(x0));
}

double array_mean(const double* values, int count)
{
    if (count < 1) {
        VX_failure_printf("array_mean: no values (count %d)", count);
        return 0;
    }
    double sum = 0;
    for (int i = 0; i < count; ++i)
        sum += values[i];
    return sum / count;
}
