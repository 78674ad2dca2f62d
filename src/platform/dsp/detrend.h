// Removal of the straight-line trend of equally spaced samples.
#pragma once

extern "C" {

// Subtracts the least-squares line over the sample index from the n values in place.
void DSP_remove_linear(double* values, int n);

}
