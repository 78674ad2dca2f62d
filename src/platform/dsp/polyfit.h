// Least-squares polynomial fit and evaluation.
#pragma once

extern "C" {

enum { DSP_POLYFIT_MAX_DEGREE = 9 };

// Fits y = c[0] + c[1] x + ... + c[degree] x^degree to the n points by least squares and
// stores the degree + 1 coefficients. False for a degree outside 0 to 9, fewer points than
// coefficients, or x values too few and too alike to fix the polynomial.
bool DSP_polyfit(const double* x, const double* y, int n, int degree, double* coefficients);

// c[0] + c[1] x + ... + c[degree] x^degree.
double DSP_polyval(double x, const double* coefficients, int degree);

}
