// The points of the unit circle the signal model turns its 64-bit fixed-point phases into
// (cycles x 2^64, wrapping modulo one cycle), as precise as std::polar at a fraction of its cost:
// the nearest of 1024 points from a table, turned by the rest of the angle (under pi / 1024),
// whose sine and cosine their Taylor series give to well below a double's last bit.
#pragma once

#include <array>
#include <cmath>
#include <complex>
#include <cstdint>

namespace usbsim {

struct CIRCLE_POINT {
    double cos, sin;
};
inline constexpr int CIRCLE_POINTS = 1024;
extern const std::array<CIRCLE_POINT, CIRCLE_POINTS> circle_points;

// e^(j 2 pi phase / 2^64).
inline std::complex<double> unit_phasor(uint64_t phase)
{
    constexpr int SHIFT = 54;   // 2^64 / CIRCLE_POINTS
    constexpr double RADIANS_PER_STEP = 6.283185307179586476925 / 18446744073709551616.0;
    const uint64_t nearest = (phase + (uint64_t{1} << (SHIFT - 1))) >> SHIFT;
    const double d = static_cast<double>(static_cast<int64_t>(phase - (nearest << SHIFT))) * RADIANS_PER_STEP;
    const double d2 = d * d;
    const double c = 1 - d2 * (0.5 - d2 * (1.0 / 24));          // off by d^6 / 720 at most: 1.2e-18
    const double s = d * (1 - d2 * (1.0 / 6 - d2 * (1.0 / 120)));   // off by d^7 / 5040: 5e-22
    const CIRCLE_POINT& p = circle_points[nearest % CIRCLE_POINTS];
    return {p.cos * c - p.sin * s, p.sin * c + p.cos * s};
}

// An angle in radians as a fixed-point phase (modulo one cycle).
inline uint64_t fixed_phase(double radians)
{
    double cycles = radians * (1 / 6.283185307179586476925);
    if (!(std::fabs(cycles) < 0.5))
        cycles -= std::floor(cycles + 0.5);   // -0.5 .. 0.5
    return static_cast<uint64_t>(static_cast<int64_t>(cycles * 18446744073709551616.0));
}

}  // namespace usbsim
