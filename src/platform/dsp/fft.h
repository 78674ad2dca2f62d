// Complex one-dimensional FFT plans, their execution and the spectrum shift.
#pragma once

extern "C" {

// One complex value: real part, then imaginary part.
typedef double DSP_COMPLEX[2];

typedef struct DSP_FFT_PLAN DSP_FFT_PLAN;

enum {
    DSP_FFT_FORWARD = -1,
    DSP_FFT_BACKWARD = 1,
};

// Planning flags: DSP_FFT_ESTIMATE plans from a heuristic without timing trial transforms;
// DSP_FFT_DESTROY_INPUT lets the transform overwrite its input array.
enum {
    DSP_FFT_DESTROY_INPUT = 0x01,
    DSP_FFT_ESTIMATE = 0x40,
};

// A plan of the n-point transform from `in` to `out` (the two may be the same array), with
// sign -1 (forward) or +1 (backward); null for n < 1, a null array, another sign or a flag
// outside the two above. Safe to call from any thread.
DSP_FFT_PLAN* DSP_FFT_plan_DFT_1D(int n, DSP_COMPLEX* in, DSP_COMPLEX* out, int sign,
                                  unsigned flags);

// The unscaled transform of the plan's arrays: out[k] = sum in[j] e^(sign 2 pi i j k / n).
void DSP_FFT_execute(DSP_FFT_PLAN* plan);

// Rotates the n values so that bin 0 (zero frequency) moves to index n / 2: negative
// frequencies first, in ascending order.
void DSP_FFT_shift_1D(int n, DSP_COMPLEX* data);

void DSP_FFT_destroy_plan(DSP_FFT_PLAN* plan);

}
