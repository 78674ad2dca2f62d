#include "platform/dsp/biquad.h"

#include <cmath>
#include <numbers>

double DSP_Q_to_BW_octaves(double Q)
{
    if (!(Q > 0.0))
        return 0.0;
    return 2.0 * std::asinh(1.0 / (2.0 * Q)) / std::numbers::ln2;
}

bool DSP_biquad_notch_design(DSP_BIQUAD* filter, double rate, double centre_hz,
                             double bandwidth_octaves)
{
    if (!filter || !(rate > 0.0) || !std::isfinite(rate) || !(centre_hz > 0.0)
        || !(centre_hz < 0.5 * rate) || !(bandwidth_octaves > 0.0) || !std::isfinite(bandwidth_octaves))
        return false;
    const double w0 = 2.0 * std::numbers::pi * centre_hz / rate;
    const double alpha = std::sin(w0) * std::sinh(0.5 * std::numbers::ln2 * bandwidth_octaves * w0 / std::sin(w0));
    if (!std::isfinite(alpha))
        return false;
    const double a0 = 1.0 + alpha;
    const double c = std::cos(w0);
    *filter = DSP_BIQUAD{1.0 / a0, -2.0 * c / a0, 1.0 / a0, -2.0 * c / a0, (1.0 - alpha) / a0,
                         0.0, 0.0, 0.0, 0.0};
    return true;
}

double DSP_biquad_process(DSP_BIQUAD* f, double x)
{
    const double y = f->b0 * x + f->b1 * f->x1 + f->b2 * f->x2 - f->a1 * f->y1 - f->a2 * f->y2;
    f->x2 = f->x1;
    f->x1 = x;
    f->y2 = f->y1;
    f->y1 = y;
    return y;
}
