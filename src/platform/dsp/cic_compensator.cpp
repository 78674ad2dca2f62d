#include "platform/dsp/cic_compensator.h"

#include "platform/dsp/fft.h"
#include "platform/dsp/windows.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <new>
#include <numbers>
#include <vector>

using namespace varnex::dsp;

namespace {

constexpr double pi = std::numbers::pi;

// Compensation gain at x = f / output rate.
double compensation(double x, int R, int M, int N)
{
    if (x == 0.0)
        return 1.0;
    const double cic = std::fabs(std::sin(pi * M * x) / (double(M) * R * std::sin(pi * x / R)));
    const double gain = std::pow(cic, N);
    return gain * DSP_CIC_MAX_COMPENSATION <= 1.0 ? DSP_CIC_MAX_COMPENSATION : 1.0 / gain;
}

bool valid_cic(int R, int M, int N, double clock_hz)
{
    return R >= 1 && M >= 1 && N >= 1 && std::isfinite(clock_hz) && clock_hz > 0.0;
}

struct PlanDeleter {
    void operator()(DSP_FFT_PLAN* plan) const { DSP_FFT_destroy_plan(plan); }
};
using PlanPtr = std::unique_ptr<DSP_FFT_PLAN, PlanDeleter>;

int power_of_two_at_least(int n)
{
    int k = 1;
    while (k < n)
        k *= 2;
    return k;
}

}

bool DSP_FIR_CIC_compensator_design(DSP_FIR* fir, int R, int M, int N, double clock_hz,
                                    double cutoff_hz, int order, int selector,
                                    double* droop_dB)
{
    if (!fir || !valid_cic(R, M, N, clock_hz) || order < 1 || order > 65534 || selector < 0
        || selector > 20 || !std::isfinite(cutoff_hz) || cutoff_hz <= 0.0)
        return false;
    const double fc = cutoff_hz / (clock_hz / R);
    if (fc > 0.5 * (1.0 + 1e-12))
        return false;
    const double beta = selector;
    const int length = order + 1;
    const double transition = 2.0 * std::hypot(beta, pi) / (pi * length);
    const double top = std::min(0.5, fc + transition);
    auto desired = [&](double f) {
        if (f <= fc)
            return compensation(f, R, M, N);
        if (f >= top)
            return 0.0;
        return compensation(f, R, M, N) * 0.5 * (1.0 + std::cos(pi * (f - fc) / (top - fc)));
    };

    // Sample the desired linear-phase response densely and transform it back to an impulse
    // response centred on order / 2; the Kaiser window then cuts it to the filter length.
    // The window smooths the pass band a little: a few rounds of correcting the pass-band
    // target by the ratio of desired to achieved gain remove that error.
    const int k_points = power_of_two_at_least(std::max(4096, 16 * length));
    const int half = k_points / 2;
    std::vector<double> coefficients;
    try {
        std::vector<double> target(static_cast<size_t>(half + 1));
        for (int i = 0; i <= half; ++i)
            target[size_t(i)] = desired(double(i) / k_points);
        std::vector<double> shaped = target;
        std::vector<std::complex<double>> buffer(static_cast<size_t>(k_points));
        auto* data = reinterpret_cast<DSP_COMPLEX*>(buffer.data());
        PlanPtr backward(DSP_FFT_plan_DFT_1D(k_points, data, data, DSP_FFT_BACKWARD, DSP_FFT_ESTIMATE));
        PlanPtr forward(DSP_FFT_plan_DFT_1D(k_points, data, data, DSP_FFT_FORWARD, DSP_FFT_ESTIMATE));
        if (!backward || !forward)
            return false;
        coefficients.resize(size_t(length));
        const double centre = 0.5 * order;
        for (int round = 0;; ++round) {
            for (int k = 0; k < k_points; ++k) {
                const int signed_k = k <= half ? k : k - k_points;
                buffer[size_t(k)] = std::polar(shaped[size_t(std::abs(signed_k))],
                                               -2.0 * pi * signed_k * centre / k_points);
            }
            DSP_FFT_execute(backward.get());
            for (int n = 0; n < length; ++n)
                coefficients[size_t(n)] = buffer[size_t(n)].real() / k_points
                                          * kaiser_value(beta, 2.0 * n / order - 1.0);
            if (round == 3)
                break;
            std::fill(buffer.begin(), buffer.end(), 0.0);
            std::copy(coefficients.begin(), coefficients.end(), buffer.begin());
            DSP_FFT_execute(forward.get());
            for (int i = 0; i <= half && i <= fc * k_points; ++i) {
                const double achieved = std::abs(buffer[size_t(i)]);
                if (achieved > 1e-9)
                    shaped[size_t(i)] *= target[size_t(i)] / achieved;
            }
        }
        double sum = 0.0;
        for (double c : coefficients)
            sum += c;
        if (!(sum > 0.0))
            return false;
        for (double& c : coefficients)
            c /= sum;
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!set_fir_coefficients(fir, coefficients))
        return false;
    if (droop_dB)
        *droop_dB = 20.0 * std::log10(compensation(fc, R, M, N));
    return true;
}

bool DSP_CIC_compensator_response(double* table, int n, int R, int M, int N, double clock_hz)
{
    if (!table || n < 1 || !valid_cic(R, M, N, clock_hz))
        return false;
    for (int k = 0; k < n; ++k)
        table[k] = compensation(0.5 * k / n, R, M, N);
    return true;
}
