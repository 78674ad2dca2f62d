#include "core/spline.h"

#include "core/reporting.h"

#include <cmath>
#include <new>
#include <vector>

namespace {

// An interval width, kept away from zero relative to the abscissa it starts from.
double guarded_width(double width, double at)
{
    const double floor_width = 1e-6 * std::fabs(at);
    if (std::fabs(width) < floor_width)
        width = floor_width;
    return width != 0 ? width : 1e-6;
}

// Second derivatives of the natural spline by the tridiagonal sweep.
void second_derivatives(const double* x, const double* y, int n, std::vector<double>& y2, std::vector<double>& work)
{
    y2[0] = work[0] = 0;
    for (int i = 1; i < n - 1; ++i) {
        const double left = guarded_width(x[i] - x[i - 1], x[i]);
        const double right = guarded_width(x[i + 1] - x[i], x[i]);
        const double span = guarded_width(x[i + 1] - x[i - 1], x[i]);
        const double sig = left / span;
        const double p = sig * y2[i - 1] + 2;
        y2[i] = (sig - 1) / p;
        const double slope_change = (y[i + 1] - y[i]) / right - (y[i] - y[i - 1]) / left;
        work[i] = (6 * slope_change / span - sig * work[i - 1]) / p;
    }
    y2[n - 1] = 0;
    for (int k = n - 2; k >= 0; --k)
        y2[k] = y2[k] * y2[k + 1] + work[k];
}

}  // namespace

bool spline_resample(const double* x, const double* y, int n, const double* u, double* out, int m)
{
    if (n < 2) {
        VX_failure_printf("spline_resample: %d points, at least 2 needed", n);
        return false;
    }
    for (int j = 0; j < m; ++j) {
        if (!(u[j] >= x[0] && u[j] <= x[n - 1])) {
            VX_failure_printf("spline_resample: abscissa %g outside %g .. %g", u[j], x[0], x[n - 1]);
            return false;
        }
    }
    std::vector<double> y2;
    std::vector<double> work;
    try {
        y2.resize(n);
        work.resize(n);
    } catch (const std::bad_alloc&) {
        VX_failure_printf("spline_resample: out of memory for %d points", n);
        return false;
    }
    second_derivatives(x, y, n, y2, work);

    int k = 0;
    for (int j = 0; j < m; ++j) {
        // Abscissas normally ascend; one that steps back searches back.
        while (k > 0 && u[j] < x[k])
            --k;
        while (k < n - 2 && u[j] >= x[k + 1])
            ++k;
        double h = x[k + 1] - x[k];
        if (!(h > 0))
            h = 1e-4;
        const double a = (x[k + 1] - u[j]) / h;
        const double b = (u[j] - x[k]) / h;
        out[j] = a * y[k] + b * y[k + 1] + ((a * a * a - a) * y2[k] + (b * b * b - b) * y2[k + 1]) * h * h / 6;
    }
    return true;
}
