// FIR filter objects (a coefficient array) and their running instances.
#pragma once

#include <cstdint>
#include <vector>

extern "C" {

typedef struct DSP_FIR {
    double* coefficients;      // owned by the object; callers may scale them in place
    int32_t n_coefficients;
} DSP_FIR;

// An object of n zero coefficients (0: empty, for a design call to fill); null when out of
// memory or for n < 0.
DSP_FIR* DSP_FIR_create(int n);
void DSP_FIR_destroy(DSP_FIR* fir);

// The magnitude response in dB at n_points frequencies from 0 Hz to the Nyquist frequency
// (both included). With relative_to_peak the largest value is 0 dB; otherwise the gains are
// absolute (a coefficient sum of 1 is 0 dB at 0 Hz). False for an empty filter or n_points < 1.
bool DSP_FIR_response_dB(const DSP_FIR* fir, double* out, int n_points, bool relative_to_peak);

// A running filter: each input sample enters the history, and the output is the filter
// applied to the latest samples (zeros before the first). The instance keeps its own copy of
// the coefficients. Input and output allocate nothing.
typedef struct DSP_FIR_INSTANCE DSP_FIR_INSTANCE;
DSP_FIR_INSTANCE* DSP_FIR_instance_create(const DSP_FIR* fir);
void DSP_FIR_instance_input(DSP_FIR_INSTANCE* instance, double sample);
double DSP_FIR_instance_output(const DSP_FIR_INSTANCE* instance);
// The outputs of count running copies of one filter (each as DSP_FIR_instance_output gives it,
// to the bit), worked out side by side: a fraction of the cost of one call each.
void DSP_FIR_instance_outputs(const DSP_FIR_INSTANCE* const* instances, int count, double* outputs);
void DSP_FIR_instance_destroy(DSP_FIR_INSTANCE* instance);

}

namespace varnex::dsp {

// Replaces the object's coefficients; false when out of memory (the object is unchanged).
bool set_fir_coefficients(DSP_FIR* fir, const std::vector<double>& coefficients);

}
