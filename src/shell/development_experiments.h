// Two development-mode experiments that write ADEV bins of a plot: the cross ADEV of the plots
// at display positions 0 and 1, and the ADEV worked out from the phase noise of the plot at
// position 0. Main thread.
#pragma once

#include <cstddef>

void experimental_cross_adev();
void experimental_adev_from_noise();

// The cross ADEV of two phase records at tau multiple m: the mean over the terms k = 0 .. N-1,
// N = count - 2m, of the product of both records' second differences, as sqrt(|mean| / 2) / tau.
// 1e-20 when N is below the threshold or the result is not within (1e-20, 1e20). terms gets N.
double cross_adev_sigma(const double* a, const double* b, int count, int m, double tau, int threshold, int* terms);

// The ADEV at tau of a noise grid (dBc/Hz per cell, empty cells DBL_MAX) whose first filled
// cell is first_cell, for the carrier nu0, with every level lowered by minus_db. The sum runs
// up to the cell of 1 / (2 tau) and never past the grid's last cell.
double adev_from_noise_grid(const double* grid, size_t cells, int first_cell, double nu0, double tau,
                            double minus_db);
