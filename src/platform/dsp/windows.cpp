#include "platform/dsp/windows.h"

#include <cmath>
#include <initializer_list>
#include <numbers>

namespace varnex::dsp {

double bessel_i0(double x)
{
    // Power series: sum over k of ((x/2)^k / k!)^2; converges for every x.
    const double q = x * x / 4.0;
    double term = 1.0;
    double sum = 1.0;
    for (int k = 1; k < 500; ++k) {
        term *= q / (double(k) * k);
        sum += term;
        if (term < sum * 1e-17)
            break;
    }
    return sum;
}

double kaiser_beta(double attenuation_dB)
{
    if (attenuation_dB > 50.0)
        return 0.1102 * (attenuation_dB - 8.7);
    if (attenuation_dB >= 21.0)
        return 0.5842 * std::pow(attenuation_dB - 21.0, 0.4) + 0.07886 * (attenuation_dB - 21.0);
    return 0.0;
}

double kaiser_value(double beta, double t)
{
    const double r = 1.0 - t * t;
    return bessel_i0(beta * std::sqrt(r > 0.0 ? r : 0.0)) / bessel_i0(beta);
}

}

using namespace varnex::dsp;

namespace {

// A sum-of-cosines window: a0 - a1 cos x + a2 cos 2x - ..., x = 2 pi j / span.
void cosine_window(std::initializer_list<double> terms, int n, int span, double* window)
{
    for (int j = 0; j < n; ++j) {
        const double x = 2.0 * std::numbers::pi * j / span;
        double w = 0.0;
        double sign = 1.0;
        int k = 0;
        for (double a : terms) {
            w += sign * a * std::cos(k * x);
            sign = -sign;
            ++k;
        }
        window[j] = w;
    }
}

}

bool DSP_FFT_make_window(int code, int n, double* window, double* noise_bandwidth_bins,
                         double* coherent_gain_dB, double* incoherent_gain_dB,
                         double parameter)
{
    const bool known = code == DSP_WINDOW_FLAT_TOP || code == DSP_WINDOW_BLACKMAN_HARRIS
                       || code == DSP_WINDOW_HANN || code == DSP_WINDOW_KAISER;
    if (!known || n < 1 || !window)
        return false;
    const int span = (n % 2 == 0) ? n : n - 1;
    if (span == 0) {
        window[0] = 1.0;
    } else {
        switch (code) {
        case DSP_WINDOW_FLAT_TOP:
            cosine_window({1.0, 1.9383379, 1.3045202, 0.4028270, 0.0350665}, n, span, window);
            break;
        case DSP_WINDOW_BLACKMAN_HARRIS:
            cosine_window({0.35875, 0.48829, 0.14128, 0.01168}, n, span, window);
            break;
        case DSP_WINDOW_HANN:
            cosine_window({0.5, 0.5}, n, span, window);
            break;
        case DSP_WINDOW_KAISER: {
            const double beta = kaiser_beta(parameter);
            for (int j = 0; j < n; ++j)
                window[j] = kaiser_value(beta, 2.0 * j / span - 1.0);
            break;
        }
        }
    }
    double sum = 0.0;
    double sum_squares = 0.0;
    for (int j = 0; j < n; ++j) {
        sum += window[j];
        sum_squares += window[j] * window[j];
    }
    if (noise_bandwidth_bins)
        *noise_bandwidth_bins = n * sum_squares / (sum * sum);
    if (coherent_gain_dB)
        *coherent_gain_dB = 20.0 * std::log10(std::fabs(sum) / n);
    if (incoherent_gain_dB)
        *incoherent_gain_dB = 10.0 * std::log10(sum_squares / n);
    return true;
}
