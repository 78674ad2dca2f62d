#include "platform/dsp/fft.h"

#include "platform/dsp/startup.h"

#include <fftw3.h>

#include <algorithm>
#include <complex>
#include <new>

struct DSP_FFT_PLAN {
    fftw_plan plan;
};

using namespace varnex::dsp;

DSP_FFT_PLAN* DSP_FFT_plan_DFT_1D(int n, DSP_COMPLEX* in, DSP_COMPLEX* out, int sign,
                                  unsigned flags)
{
    const unsigned known = DSP_FFT_DESTROY_INPUT | DSP_FFT_ESTIMATE;
    if (n < 1 || !in || !out || (sign != DSP_FFT_FORWARD && sign != DSP_FFT_BACKWARD)
        || (flags & ~known) != 0)
        return nullptr;
    unsigned planner_flags = (flags & DSP_FFT_ESTIMATE) ? FFTW_ESTIMATE : FFTW_MEASURE;
    if (flags & DSP_FFT_DESTROY_INPUT)
        planner_flags |= FFTW_DESTROY_INPUT;
    auto* result = new (std::nothrow) DSP_FFT_PLAN{nullptr};
    if (!result)
        return nullptr;
    std::lock_guard lock(planner_mutex());
    result->plan = fftw_plan_dft_1d(n, reinterpret_cast<fftw_complex*>(in),
                                    reinterpret_cast<fftw_complex*>(out),
                                    sign == DSP_FFT_FORWARD ? FFTW_FORWARD : FFTW_BACKWARD,
                                    planner_flags);
    if (!result->plan) {
        delete result;
        return nullptr;
    }
    note_plan_created();
    return result;
}

void DSP_FFT_execute(DSP_FFT_PLAN* plan)
{
    if (plan)
        fftw_execute(plan->plan);
}

void DSP_FFT_shift_1D(int n, DSP_COMPLEX* data)
{
    if (n < 2 || !data)
        return;
    // std::complex<double> is layout-compatible with two doubles.
    auto* values = reinterpret_cast<std::complex<double>*>(data);
    std::rotate(values, values + (n + 1) / 2, values + n);
}

void DSP_FFT_destroy_plan(DSP_FFT_PLAN* plan)
{
    if (!plan)
        return;
    {
        std::lock_guard lock(planner_mutex());
        fftw_destroy_plan(plan->plan);
        note_plan_destroyed();
    }
    delete plan;
}

