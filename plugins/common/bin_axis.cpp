#include "common/bin_axis.h"

#include <cmath>
#include <cstddef>
#include <cstdio>

namespace {

// How far (in bins) an end bin may lie from its row's offset and still be labelled with it.
constexpr double EDGE_SNAP_BINS = 0.01;

}  // namespace

BIN_AXIS segment_bin_axis(int points, double output_hz, double lowest_hz, double highest_hz, ZERO_BIN zero)
{
    BIN_AXIS axis;
    if (points <= 0) {
        return axis;
    }
    const double width = output_hz / points;
    const double snap = EDGE_SNAP_BINS * width;
    const auto shown = [zero](double f) { return zero == ZERO_BIN::SHOWN ? f >= 0 : f > 0; };
    axis.offsets.resize(static_cast<std::size_t>(points));
    for (int j = 0; j < points; ++j) {
        axis.offsets[static_cast<std::size_t>(j)] = (j - points / 2) * width;
    }
    axis.first_visible = points;
    for (int j = 0; j < points; ++j) {
        const double f = axis.offsets[static_cast<std::size_t>(j)];
        if (shown(f) && f >= lowest_hz - snap) {
            axis.first_visible = j;
            break;
        }
    }
    for (int j = points - 1; j >= 0; --j) {
        const double f = axis.offsets[static_cast<std::size_t>(j)];
        if (shown(f) && f <= highest_hz + snap) {
            axis.last_visible = j;
            break;
        }
    }
    if (axis.first_visible <= axis.last_visible) {
        double& first = axis.offsets[static_cast<std::size_t>(axis.first_visible)];
        double& last = axis.offsets[static_cast<std::size_t>(axis.last_visible)];
        if (lowest_hz >= 0 && std::fabs(first - lowest_hz) <= snap) {
            first = lowest_hz;
        }
        if (std::fabs(last - highest_hz) <= snap) {
            last = highest_hz;
        }
    }
    return axis;
}

std::string no_bin_refusal(const std::string& row, int points, double output_hz, double lowest_hz,
                           double highest_hz)
{
    const double width = output_hz / points;
    char text[512];
    std::snprintf(text, sizeof text,
                  "%s shows no bin above 0 Hz between %.1lf and %.1lf Hz: its bins lie %.3lf Hz apart from 0 to "
                  "%.1lf Hz",
                  row.c_str(), lowest_hz, highest_hz, width, (points - 1 - points / 2) * width);
    return text;
}
