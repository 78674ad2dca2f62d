#include "calvaro/device/dds_tuning.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

constexpr double TWO_POW_32 = 4294967296.0;

// The limits of the spur check by input frequency.
struct SPUR_LIMITS {
    double below_hz;
    double ceiling_hz;   // highest harmonic compared
    double floor_hz;     // a close pair's input harmonic must lie above this (times the scale)
    double spacing_hz;   // a close pair must keep this far apart (times the scale)
};

constexpr SPUR_LIMITS SPUR_TABLE[] = {
    {4.5e6, 1e9, 400e6, 100e3},
    {9.5e6, 3.5e9, 1.5e9, 150e3},
    {15e6, 5e9, 2.5e9, 200e3},
    {60e6, 5e9, 3e9, 300e3},
    {INFINITY, 6e9, 5e9, 300e3},
};

const SPUR_LIMITS& spur_limits(double input_hz)
{
    for (const SPUR_LIMITS& limits : SPUR_TABLE) {
        if (input_hz < limits.below_hz) {
            return limits;
        }
    }
    return SPUR_TABLE[std::size(SPUR_TABLE) - 1];
}

}  // namespace

FOLDED_INPUT fold_to_first_zone(double clock_hz, double input_hz)
{
    FOLDED_INPUT out;
    double f = input_hz;
    while (f > clock_hz) {
        f -= clock_hz;
        out.zone += 2;
    }
    if (f > clock_hz / 2) {
        out.zone += 1;
        f = clock_hz - f;
    }
    out.alias_hz = f;
    return out;
}

DDS_TUNING dds_tuning(double clock_hz, double input_hz)
{
    const FOLDED_INPUT folded = fold_to_first_zone(clock_hz, input_hz);
    const double w = std::round(folded.alias_hz * TWO_POW_32 / clock_hz);
    DDS_TUNING out;
    out.folded_hz = folded.alias_hz;
    out.zone = folded.zone;
    out.residual_hz = w * clock_hz / TWO_POW_32 - folded.alias_hz;
    const uint32_t word = static_cast<uint32_t>(static_cast<uint64_t>(w) & 0xFFFFFFFFu);
    if (folded.zone % 2 == 0) {
        out.word = static_cast<uint32_t>(0u - word);
        out.residual_hz = -out.residual_hz;
    } else {
        out.word = word;
    }
    return out;
}

bool check_spurs(double clock_hz, double input_hz, double scale, SPUR_DISTANCES* distances)
{
    const SPUR_LIMITS& limits = spur_limits(input_hz);
    const long clock_harmonics = std::lround(limits.ceiling_hz / clock_hz);
    const long input_harmonics = std::lround(limits.ceiling_hz / input_hz);
    const double close = std::min(input_hz / 2, 1.05e6);
    SPUR_DISTANCES found;
    bool any = false;
    long closest_harmonic = 0;
    for (long i = 1; i <= clock_harmonics; ++i) {
        for (long j = 1; j <= input_harmonics; ++j) {
            const double distance = std::fabs(j * input_hz - i * clock_hz);
            if (distance >= close) {
                continue;
            }
            if (!any) {
                found.first_hz = distance;
                found.closest_hz = distance;
                closest_harmonic = j;
                any = true;
            } else if (distance < found.closest_hz) {
                found.closest_hz = distance;
                closest_harmonic = j;
            }
        }
    }
    if (distances != nullptr) {
        *distances = found;
    }
    if (!any) {
        return true;
    }
    return found.closest_hz > limits.spacing_hz * scale && closest_harmonic * input_hz > limits.floor_hz * scale;
}

double spur_margin(double clock_hz, unsigned mask, const double input_hz[4], SPUR_DISTANCES* distances)
{
    double margin = 1.0;
    SPUR_DISTANCES smallest;
    for (int channel = 0; channel < 4; ++channel) {
        if ((mask & (1u << channel)) == 0) {
            continue;
        }
        double channel_margin = 0;
        SPUR_DISTANCES last;
        for (int step = 100; step >= 0; --step) {
            if (check_spurs(clock_hz, input_hz[channel], step / 100.0, &last)) {
                channel_margin = step / 100.0;
                break;
            }
        }
        margin = std::min(margin, channel_margin);
        smallest.first_hz = std::min(smallest.first_hz, last.first_hz);
        smallest.closest_hz = std::min(smallest.closest_hz, last.closest_hz);
    }
    if (distances != nullptr) {
        *distances = smallest;
    }
    return margin;
}
