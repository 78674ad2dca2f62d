// Equiripple low-pass design with its 3 dB point placed at a given frequency.
#pragma once

#include "platform/dsp/fir.h"

extern "C" {

// Designs a linear-phase low-pass for the sample rate whose response is exactly 3 dB down at
// corner_hz, at least stop_dB down from stop_hz to the Nyquist frequency, and within
// ripple_dB (peak to peak) over its pass band. order: the filter order (raised to even), or
// -1 for the smallest order that meets these bounds (up to 2048). max_iterations bounds
// each exchange, grid_density sets the design grid (16 is usual).
// Returns the number of coefficients (at least 1) on success, 0 when the arguments are out of
// range or no design meets them; the object is changed only on success.
int DSP_FIR_PM_LPF_design(DSP_FIR* fir, double rate, double corner_hz, double stop_hz,
                          double stop_dB, double ripple_dB, int order, int max_iterations,
                          int grid_density);

// The same design, asking cancel(user) (when given) before each exchange: once it answers
// non-zero the design ends at once with 0 and leaves the object unchanged. A long search for
// the order is so cut short within one exchange.
int DSP_FIR_PM_LPF_design_cancellable(DSP_FIR* fir, double rate, double corner_hz, double stop_hz,
                                      double stop_dB, double ripple_dB, int order, int max_iterations,
                                      int grid_density, int (*cancel)(void* user), void* user);

}
