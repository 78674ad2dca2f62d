#include "common/bin_axis.h"

#include <cstddef>

BIN_AXIS segment_bin_axis(int points, double output_hz, double lowest_hz, double highest_hz, ZERO_BIN zero)
{
    BIN_AXIS axis;
    if (points <= 0) {
        return axis;
    }
    const double width = output_hz / points;
    const auto shown = [zero](double f) { return zero == ZERO_BIN::SHOWN ? f >= 0 : f > 0; };
    axis.offsets.resize(static_cast<std::size_t>(points));
    for (int j = 0; j < points; ++j) {
        axis.offsets[static_cast<std::size_t>(j)] = (j - points / 2) * width;
    }
    axis.first_visible = points;
    for (int j = 0; j < points; ++j) {
        const double f = axis.offsets[static_cast<std::size_t>(j)];
        if (shown(f) && f >= lowest_hz) {
            axis.first_visible = j;
            break;
        }
    }
    for (int j = points - 1; j >= 0; --j) {
        const double f = axis.offsets[static_cast<std::size_t>(j)];
        if (shown(f) && f <= highest_hz) {
            axis.last_visible = j;
            break;
        }
    }
    if (axis.shows_bins()) {
        axis.offsets[static_cast<std::size_t>(axis.first_visible)] = lowest_hz;
        axis.offsets[static_cast<std::size_t>(axis.last_visible)] = highest_hz;
    }
    return axis;
}
