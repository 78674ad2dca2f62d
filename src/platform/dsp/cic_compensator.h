// Compensation of the pass-band droop of a CIC decimator.
//
// A CIC decimator by R with differential delay M and N stages has, at a frequency f of its
// output rate fo = clock / R (x = f / fo), the gain |sin(pi M x) / (M R sin(pi x / R))|^N,
// 1 at 0 Hz. The compensation gain is its inverse, capped at DSP_CIC_MAX_COMPENSATION where
// the CIC response has a null.
#pragma once

#include "platform/dsp/fir.h"

extern "C" {

#define DSP_CIC_MAX_COMPENSATION 1000.0

// Designs a linear-phase FIR of order + 1 coefficients that runs at the CIC output rate: its
// pass band from 0 Hz to the cutoff follows the compensation gain, and above the cutoff it
// falls to zero over a raised-cosine transition (as wide as the window's main lobe, ending at
// the Nyquist frequency at the latest). The selector is the Kaiser window's beta that shapes
// the design: 3 gives a narrower transition, 5 lower stop-band side lobes. The coefficients
// sum to 1. droop_dB (optional) receives the compensation gain at the cutoff in dB.
// False, with the object unchanged, for R, M, N or order below 1, an order above 65534, a
// clock rate not above 0, a cutoff not above 0 or above the output Nyquist frequency, a
// selector outside 0 to 20, or out of memory.
bool DSP_FIR_CIC_compensator_design(DSP_FIR* fir, int R, int M, int N, double clock_hz,
                                    double cutoff_hz, int order, int selector,
                                    double* droop_dB);

// The compensation gain (linear) at n points: point k at k / n of the output Nyquist
// frequency, from 0 Hz. False for R, M, N or n below 1 or a clock rate not above 0.
bool DSP_CIC_compensator_response(double* table, int n, int R, int M, int N, double clock_hz);

}
