#include "platform/dsp/pm_lowpass.h"

#include "platform/dsp/remez.h"

#include <cmath>
#include <numbers>

using namespace varnex::dsp;

namespace {

constexpr int max_order = 2048;

struct Spec {
    double corner;       // cycles per sample
    double stop;
    double pass_ripple;  // linear deviation allowed in the pass band
    double stop_ripple;  // linear deviation allowed in the stop band
    int max_iterations;
    int grid_density;
    int (*cancel)(void* user);
    void* cancel_user;
    mutable bool cancelled;
};

double amplitude_at(const std::vector<double>& h, double f)
{
    double sum = 0.0;
    for (size_t n = 0; n < h.size(); ++n)
        sum += h[n] * std::cos(2.0 * std::numbers::pi * f * (double(n) - 0.5 * double(h.size() - 1)));
    return sum;
}

// For one order: moves the pass-band edge until the corner sits at -3 dB (regula falsi,
// Illinois variant, on the gain at the corner, which grows with the edge), then reports the
// design when it also meets both ripples. A wider pass band only raises the ripple, so an
// edge below the answer whose ripple is already too large ends the search early.
std::optional<std::vector<double>> design_for_order(int order, const Spec& spec)
{
    const double half_power = std::sqrt(0.5);
    const double stop_weight = spec.pass_ripple / spec.stop_ripple;
    auto design = [&](double edge) -> std::optional<RemezResult> {
        if (spec.cancelled || (spec.cancel && spec.cancel(spec.cancel_user))) {
            spec.cancelled = true;
            return std::nullopt;
        }
        return remez_design(order, {{0.0, edge, 1.0, 1.0}, {spec.stop, 0.5, 0.0, stop_weight}},
                            spec.grid_density, spec.max_iterations);
    };
    auto excess = [&](const std::optional<RemezResult>& result) {
        return result ? amplitude_at(result->coefficients, spec.corner) - half_power : -half_power;
    };
    double low = 0.0;
    double high = spec.corner;
    double f_low = excess(design(low));
    double f_high = excess(design(high));
    if (f_low >= 0.0 || f_high <= 0.0)
        return std::nullopt;
    int side = 0;
    for (int step = 0; step < 100 && !spec.cancelled; ++step) {
        const double edge = (low * f_high - high * f_low) / (f_high - f_low);
        auto result = design(edge);
        const double f = excess(result);
        if (result && std::fabs(f) < 1e-6) {
            if (result->deviation > spec.pass_ripple * (1.0 + 1e-9))
                return std::nullopt;
            return result->coefficients;
        }
        if (f < 0.0) {
            if (result && result->deviation > spec.pass_ripple)
                return std::nullopt;
            low = edge;
            f_low = f;
            if (side == -1)
                f_high *= 0.5;
            side = -1;
        } else {
            high = edge;
            f_high = f;
            if (side == 1)
                f_low *= 0.5;
            side = 1;
        }
    }
    return std::nullopt;
}

int even_at_least(double order)
{
    const int n = int(std::ceil(order));
    return std::max(2, n + (n % 2));
}

}

int DSP_FIR_PM_LPF_design(DSP_FIR* fir, double rate, double corner_hz, double stop_hz,
                          double stop_dB, double ripple_dB, int order, int max_iterations,
                          int grid_density)
{
    return DSP_FIR_PM_LPF_design_cancellable(fir, rate, corner_hz, stop_hz, stop_dB, ripple_dB, order,
                                             max_iterations, grid_density, nullptr, nullptr);
}

int DSP_FIR_PM_LPF_design_cancellable(DSP_FIR* fir, double rate, double corner_hz, double stop_hz,
                                      double stop_dB, double ripple_dB, int order, int max_iterations,
                                      int grid_density, int (*cancel)(void* user), void* user)
{
    if (!fir || !(rate > 0.0) || !(corner_hz > 0.0) || !(stop_hz > corner_hz)
        || !(stop_hz < 0.5 * rate) || !(stop_dB > 3.02) || !(ripple_dB > 0.0)
        || max_iterations < 1 || grid_density < 1 || (order != -1 && (order < 1 || order > max_order)))
        return 0;
    const double r = std::pow(10.0, ripple_dB / 20.0);
    const Spec spec{corner_hz / rate, stop_hz / rate, (r - 1.0) / (r + 1.0),
                    std::pow(10.0, -stop_dB / 20.0), max_iterations, grid_density, cancel, user, false};

    std::optional<std::vector<double>> design;
    if (order != -1) {
        design = design_for_order(even_at_least(order), spec);
    } else {
        // Grow the order until a design fits, then narrow down to the smallest that does.
        int failed = 0;
        int fits = even_at_least(0.5 / (spec.stop - spec.corner));
        while (!(design = design_for_order(fits, spec))) {
            if (fits >= max_order || spec.cancelled)
                return 0;
            failed = fits;
            fits = std::min(max_order, even_at_least(fits * 1.5));
        }
        while (fits - failed > 2 && !spec.cancelled) {
            const int middle = even_at_least((failed + fits) / 2 - 1);
            if (auto smaller = design_for_order(middle, spec)) {
                design = std::move(smaller);
                fits = middle;
            } else {
                failed = middle;
            }
        }
    }
    if (!design || spec.cancelled || !set_fir_coefficients(fir, *design))
        return 0;
    return fir->n_coefficients;
}
