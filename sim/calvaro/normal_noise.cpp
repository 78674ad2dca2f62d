#include "normal_noise.h"

namespace usbsim {

// Layer 0 is the base: the bell past the edge r and the rectangle below f(r) out to it, of the
// area v that every layer has. Layers 127 up to 1 stack above it, each edge x_i found from the
// one below so that x_i (f(x_(i-1)) - f(x_i)) = v, layer 1 reaching the bell's top.
const ZIGGURAT ziggurat = [] {
    constexpr double SCALE = 0x1p55;   // the 56-bit value's full scale
    constexpr double r = 3.442619855899, v = 9.91256303526217e-3;
    auto f = [](double x) { return std::exp(-0.5 * x * x); };
    ZIGGURAT z;
    const double base = v / f(r);   // the base rectangle's width, tail included
    z.inner[0] = static_cast<int64_t>(r / base * SCALE);
    z.inner[1] = 0;
    z.step[0] = base / SCALE;
    z.step[ZIGGURAT::LAYERS - 1] = r / SCALE;
    z.height[0] = 1;
    z.height[ZIGGURAT::LAYERS - 1] = f(r);
    double outer = r;
    for (int i = ZIGGURAT::LAYERS - 2; i >= 1; --i) {
        const double x = std::sqrt(-2 * std::log(v / outer + f(outer)));
        z.inner[static_cast<size_t>(i) + 1] = static_cast<int64_t>(x / outer * SCALE);
        outer = x;
        z.height[static_cast<size_t>(i)] = f(x);
        z.step[static_cast<size_t>(i)] = x / SCALE;
    }
    return z;
}();

}  // namespace usbsim
