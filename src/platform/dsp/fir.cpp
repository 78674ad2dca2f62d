#include "platform/dsp/fir.h"

#include "platform/dsp/pair.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <new>
#include <numbers>

struct DSP_FIR_INSTANCE {
    std::vector<double> reversed;   // coefficients, last first
    std::vector<double> history;    // each sample stored twice, L apart, so the newest L are contiguous
    size_t position = 0;            // where the next sample goes
};

namespace varnex::dsp {

bool set_fir_coefficients(DSP_FIR* fir, const std::vector<double>& coefficients)
{
    auto* copy = new (std::nothrow) double[coefficients.size()];
    if (!copy)
        return false;
    std::copy(coefficients.begin(), coefficients.end(), copy);
    delete[] fir->coefficients;
    fir->coefficients = copy;
    fir->n_coefficients = int32_t(coefficients.size());
    return true;
}

}

DSP_FIR* DSP_FIR_create(int n)
{
    if (n < 0)
        return nullptr;
    auto* fir = new (std::nothrow) DSP_FIR{nullptr, 0};
    if (!fir)
        return nullptr;
    if (n > 0 && !varnex::dsp::set_fir_coefficients(fir, std::vector<double>(size_t(n), 0.0))) {
        delete fir;
        return nullptr;
    }
    return fir;
}

void DSP_FIR_destroy(DSP_FIR* fir)
{
    if (!fir)
        return;
    delete[] fir->coefficients;
    delete fir;
}

bool DSP_FIR_response_dB(const DSP_FIR* fir, double* out, int n_points, bool relative_to_peak)
{
    if (!fir || fir->n_coefficients < 1 || !fir->coefficients || !out || n_points < 1)
        return false;
    double peak = -HUGE_VAL;
    for (int i = 0; i < n_points; ++i) {
        const double f = n_points > 1 ? 0.5 * i / (n_points - 1) : 0.0;
        const std::complex<double> step = std::polar(1.0, -2.0 * std::numbers::pi * f);
        std::complex<double> phasor = 1.0;
        std::complex<double> sum = 0.0;
        for (int k = 0; k < fir->n_coefficients; ++k) {
            sum += fir->coefficients[k] * phasor;
            phasor *= step;
        }
        out[i] = 20.0 * std::log10(std::max(std::abs(sum), 1e-15));
        peak = std::max(peak, out[i]);
    }
    if (relative_to_peak)
        for (int i = 0; i < n_points; ++i)
            out[i] -= peak;
    return true;
}

DSP_FIR_INSTANCE* DSP_FIR_instance_create(const DSP_FIR* fir)
{
    if (!fir || fir->n_coefficients < 1 || !fir->coefficients)
        return nullptr;
    try {
        auto* instance = new DSP_FIR_INSTANCE;
        const size_t n = size_t(fir->n_coefficients);
        instance->reversed.assign(fir->coefficients, fir->coefficients + n);
        std::reverse(instance->reversed.begin(), instance->reversed.end());
        instance->history.assign(2 * n, 0.0);
        return instance;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void DSP_FIR_instance_input(DSP_FIR_INSTANCE* instance, double sample)
{
    const size_t n = instance->reversed.size();
    instance->history[instance->position] = sample;
    instance->history[instance->position + n] = sample;
    if (++instance->position == n)
        instance->position = 0;
}

double DSP_FIR_instance_output(const DSP_FIR_INSTANCE* instance)
{
    // history[position .. position + n - 1] holds the latest n samples, oldest first.
    const double* h = instance->history.data() + instance->position;
    const double* c = instance->reversed.data();
    double sum = 0.0;
    for (size_t k = 0; k < instance->reversed.size(); ++k)
        sum += c[k] * h[k];
    return sum;
}

void DSP_FIR_instance_outputs(const DSP_FIR_INSTANCE* const* instances, int count, double* outputs)
{
    // Two copies a register, four registers a pass: each lane sums in the order of
    // DSP_FIR_instance_output, and the lanes' additions overlap.
    constexpr int lanes = 8;
    for (int first = 0; first < count; first += lanes) {
        const int n = std::min(lanes, count - first);
        const double* h[lanes];
        for (int i = 0; i < lanes; ++i) {
            const DSP_FIR_INSTANCE* instance = instances[first + std::min(i, n - 1)];
            h[i] = instance->history.data() + instance->position;
        }
        const std::vector<double>& c = instances[first]->reversed;
        DSP_PAIR sum[lanes / 2] = {};
        for (size_t k = 0; k < c.size(); ++k) {
            const DSP_PAIR ck = {c[k], c[k]};
#pragma GCC unroll 4
            for (int p = 0; p < lanes / 2; ++p)
                sum[p] += ck * DSP_PAIR{h[2 * p][k], h[2 * p + 1][k]};
        }
        for (int i = 0; i < n; ++i)
            outputs[first + i] = sum[i / 2][i % 2];
    }
}

void DSP_FIR_instance_destroy(DSP_FIR_INSTANCE* instance)
{
    delete instance;
}
