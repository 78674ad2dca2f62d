// Unit normal noise at a few nanoseconds a value, exact to its far tails: the ziggurat method
// (128 layers of equal area under the bell, a value taken at once when it falls inside the layer
// above, the edges and the tail past 3.44 sigma sampled exactly) on the 64-bit words of the fast
// generator the ADCs' noise uses.
#pragma once

#include "sim/usb/adc_noise.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace usbsim {

struct ZIGGURAT {
    static constexpr int LAYERS = 128;
    std::array<int64_t, LAYERS> inner{};   // |value| below this: inside the layer above (in units of `step`)
    std::array<double, LAYERS> step{};     // the layer's width per unit of the 56-bit value
    std::array<double, LAYERS> height{};   // the bell at the layer's outer edge
};
extern const ZIGGURAT ziggurat;

class NORMAL_NOISE {
public:
    explicit NORMAL_NOISE(uint64_t seed = 1) : bits_(seed) {}
    double next()
    {
        for (;;) {
            const uint64_t word = bits_.word();
            const size_t layer = word >> 57;                             // the top 7 bits
            const int64_t value = static_cast<int64_t>(word << 7) >> 8;   // a signed 56-bit value from the rest
            const double x = static_cast<double>(value) * ziggurat.step[layer];
            if (std::llabs(value) < ziggurat.inner[layer])
                return x;
            if (layer == 0)
                return tail(value < 0);
            const double below = ziggurat.height[layer];
            if (below + uniform() * (ziggurat.height[layer - 1] - below) < std::exp(-0.5 * x * x))
                return x;
        }
    }

private:
    static constexpr double EDGE = 3.442619855899;   // where the tail starts

    double uniform() { return (static_cast<double>(bits_.word() >> 11) + 0.5) * 0x1p-53; }   // 0 < u < 1
    double tail(bool negative)
    {
        double x, y;
        do {
            x = -std::log(uniform()) / EDGE;
            y = -std::log(uniform());
        } while (y + y < x * x);
        return negative ? -(EDGE + x) : EDGE + x;
    }

    FAST_NOISE bits_;
};

}  // namespace usbsim
