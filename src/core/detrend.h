// Least-squares removal of a straight line or a parabola from equally spaced values, in place.
#pragma once

// Subtracts the least-squares line (mean included). Fewer than two values become 0.
void remove_linear_trend(double* values, int count);

// Subtracts the least-squares parabola (mean included). When the fit is singular (fewer than
// three values) the values stay unchanged.
void remove_quadratic_trend(double* values, int count);
