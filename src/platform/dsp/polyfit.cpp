#include "platform/dsp/polyfit.h"

#include <algorithm>
#include <cmath>
#include <vector>

bool DSP_polyfit(const double* x, const double* y, int n, int degree, double* coefficients)
{
    if (!x || !y || !coefficients || degree < 0 || degree > DSP_POLYFIT_MAX_DEGREE || n < degree + 1)
        return false;
    const int p = degree + 1;
    // Fit in t = (x - centre) / scale so that the columns t^j stay well conditioned.
    double centre = 0.0;
    for (int i = 0; i < n; ++i)
        centre += x[i];
    centre /= n;
    double scale = 0.0;
    for (int i = 0; i < n; ++i)
        scale = std::max(scale, std::fabs(x[i] - centre));
    if (!(scale > 0.0) || !std::isfinite(scale)) {
        if (degree > 0)
            return false;
        scale = 1.0;
    }
    std::vector<double> a(size_t(n) * p);   // column-major n x p
    std::vector<double> b(y, y + n);
    for (int i = 0; i < n; ++i) {
        const double t = (x[i] - centre) / scale;
        double power = 1.0;
        for (int j = 0; j < p; ++j) {
            a[size_t(j) * n + i] = power;
            power *= t;
        }
    }
    // Householder QR: each reflection zeroes one column below its diagonal and is applied to
    // the remaining columns and to b.
    for (int j = 0; j < p; ++j) {
        double* column = &a[size_t(j) * n];
        double norm = 0.0;
        for (int i = j; i < n; ++i)
            norm += column[i] * column[i];
        norm = std::sqrt(norm);
        if (norm < 1e-12 * std::sqrt(double(n)))
            return false;
        const double alpha = column[j] > 0 ? -norm : norm;
        std::vector<double> v(column + j, column + n);
        v[0] -= alpha;
        double vv = 0.0;
        for (double e : v)
            vv += e * e;
        auto reflect = [&](double* target) {
            double dot = 0.0;
            for (int i = j; i < n; ++i)
                dot += v[size_t(i - j)] * target[i];
            const double f = 2.0 * dot / vv;
            for (int i = j; i < n; ++i)
                target[i] -= f * v[size_t(i - j)];
        };
        if (vv > 0.0) {
            for (int k = j; k < p; ++k)
                reflect(&a[size_t(k) * n]);
            reflect(b.data());
        }
    }
    std::vector<double> c(size_t(p), 0.0);   // coefficients in t
    for (int j = p - 1; j >= 0; --j) {
        double s = b[size_t(j)];
        for (int k = j + 1; k < p; ++k)
            s -= a[size_t(k) * n + j] * c[size_t(k)];
        c[size_t(j)] = s / a[size_t(j) * n + j];
    }
    // Back to powers of x: ((x - centre) / scale)^j expanded by the binomial theorem.
    for (int k = 0; k < p; ++k)
        coefficients[k] = 0.0;
    for (int j = 0; j < p; ++j) {
        const double cj = c[size_t(j)] / std::pow(scale, j);
        double binomial = 1.0;   // C(j, k)
        for (int k = 0; k <= j; ++k) {
            coefficients[k] += cj * binomial * std::pow(-centre, j - k);
            binomial = binomial * (j - k) / (k + 1);
        }
    }
    return true;
}

double DSP_polyval(double x, const double* coefficients, int degree)
{
    if (!coefficients || degree < 0)
        return 0.0;
    double sum = coefficients[degree];
    for (int k = degree - 1; k >= 0; --k)
        sum = sum * x + coefficients[k];
    return sum;
}
