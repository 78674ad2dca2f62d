#include "platform/dsp/tone_search.h"

#include "platform/dsp/fft.h"
#include "platform/dsp/memory.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <new>
#include <numbers>
#include <vector>

namespace {

constexpr double pi = std::numbers::pi;

// Power of the windowed signal at `bin` (a fraction of n, not necessarily whole).
double power_at(const std::vector<double>& x, double bin)
{
    const size_t n = x.size();
    const double w = -2.0 * pi * bin / double(n);
    const std::complex<double> step = std::polar(1.0, w);
    std::complex<double> phasor = 1.0;
    std::complex<double> sum = 0.0;
    for (size_t j = 0; j < n; ++j) {
        if (j % 1024 == 0)
            phasor = std::polar(1.0, w * double(j));   // stop rounding drift from accumulating
        sum += x[j] * phasor;
        phasor *= step;
    }
    return std::norm(sum);
}

}

double* DSP_S16_to_DOUBLE(const int16_t* samples, int n, double full_scale, int stride_bytes)
{
    if (!samples || n < 1 || stride_bytes < 2 || stride_bytes % 2 != 0 || full_scale == 0.0)
        return nullptr;
    auto* out = static_cast<double*>(DSP_malloc(sizeof(double) * size_t(n)));
    if (!out)
        return nullptr;
    const auto* bytes = reinterpret_cast<const unsigned char*>(samples);
    for (int i = 0; i < n; ++i) {
        int16_t s;
        std::memcpy(&s, bytes + size_t(i) * size_t(stride_bytes), sizeof s);
        out[i] = s / full_scale;
    }
    return out;
}

double DSP_dominant_tone(const double* samples, int n, double rate, double low_hz, double high_hz)
{
    if (!samples || n < 64 || !(rate > 0.0) || !std::isfinite(rate))
        return -1.0;
    int length = 64;
    while (length <= n / 2)
        length *= 2;
    const double nyquist = 0.5 * rate;
    low_hz = std::max(low_hz, 0.0);
    if (!(high_hz > 0.0) || high_hz > nyquist)
        high_hz = nyquist;
    if (!(low_hz < high_hz))
        return -1.0;

    std::vector<double> x;
    std::vector<std::complex<double>> spectrum;
    try {
        x.assign(samples, samples + length);
        spectrum.resize(size_t(length));
    } catch (const std::bad_alloc&) {
        return -1.0;
    }
    double mean = 0.0;
    for (double v : x)
        mean += v;
    mean /= length;
    for (int j = 0; j < length; ++j) {
        x[size_t(j)] = (x[size_t(j)] - mean) * (0.5 - 0.5 * std::cos(2.0 * pi * j / length));
        spectrum[size_t(j)] = x[size_t(j)];
    }
    auto* data = reinterpret_cast<DSP_COMPLEX*>(spectrum.data());
    DSP_FFT_PLAN* plan = DSP_FFT_plan_DFT_1D(length, data, data, DSP_FFT_FORWARD, DSP_FFT_ESTIMATE);
    if (!plan)
        return -1.0;
    DSP_FFT_execute(plan);
    DSP_FFT_destroy_plan(plan);

    const double bin_width = rate / length;
    int best = -1;
    double best_power = 0.0;
    for (int k = 1; k <= length / 2; ++k) {
        const double f = k * bin_width;
        const double power = std::norm(spectrum[size_t(k)]);
        if (f >= low_hz && f <= high_hz && power > best_power) {
            best = k;
            best_power = power;
        }
    }
    if (best < 0)
        return 0.0;
    // The Hann main lobe spans two bins each side: the true peak lies within one bin of the
    // largest, where the windowed spectrum is unimodal. Golden-section search.
    double a = std::max(0.0, best - 1.0);
    double b = std::min(length / 2.0, best + 1.0);
    const double g = 0.5 * (std::sqrt(5.0) - 1.0);
    double c = b - g * (b - a);
    double d = a + g * (b - a);
    double pc = power_at(x, c);
    double pd = power_at(x, d);
    while (b - a > 1e-7) {
        if (pc > pd) {
            b = d;
            d = c;
            pd = pc;
            c = b - g * (b - a);
            pc = power_at(x, c);
        } else {
            a = c;
            c = d;
            pc = pd;
            d = a + g * (b - a);
            pd = power_at(x, d);
        }
    }
    return std::clamp(0.5 * (a + b) * bin_width, low_hz, high_hz);
}

double DSP_dominant_tone_S16(const int16_t* samples, int n, int stride_bytes, double rate,
                             double low_hz, double high_hz)
{
    double* values = DSP_S16_to_DOUBLE(samples, n, 1.0, stride_bytes);
    if (!values)
        return -1.0;
    const double tone = DSP_dominant_tone(values, n, rate, low_hz, high_hz);
    DSP_free(values);
    return tone;
}
