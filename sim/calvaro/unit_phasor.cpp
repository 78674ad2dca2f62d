#include "unit_phasor.h"

#include <numbers>

namespace usbsim {

const std::array<CIRCLE_POINT, CIRCLE_POINTS> circle_points = [] {
    std::array<CIRCLE_POINT, CIRCLE_POINTS> points{};
    for (int i = 0; i < CIRCLE_POINTS; ++i) {
        // In long double, so that each point is the circle's own to the last bit of a double.
        const long double angle = 2 * std::numbers::pi_v<long double> * i / CIRCLE_POINTS;
        points[static_cast<size_t>(i)] = {static_cast<double>(std::cos(angle)), static_cast<double>(std::sin(angle))};
    }
    return points;
}();

}  // namespace usbsim
