// Resampling through a natural cubic spline.
#pragma once

// Evaluates at each new abscissa u[0..m-1] the natural cubic spline (zero second derivative at
// both ends) through the n points (x, y), x ascending, into out. Fewer than two points, or an
// abscissa outside x[0] .. x[n-1], is reported as an internal error and gives false with out
// untouched.
bool spline_resample(const double* x, const double* y, int n, const double* u, double* out, int m);
