#include "core/rounding.h"

#include <cmath>
#include <limits>

int64_t round_to_i64(double x)
{
    if (std::isnan(x))
        return 0;
    const double r = std::round(x);
    // 2^63 is exactly representable; everything below it converts safely.
    if (r >= 9223372036854775808.0)
        return std::numeric_limits<int64_t>::max();
    if (r < -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return int64_t(r);
}
