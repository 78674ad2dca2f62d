#include "core/detrend.h"

#include "core/number_helpers.h"
#include "platform/dsp/detrend.h"

#include <cmath>

// The fits use the abscissa x = i - (n - 1) / 2, centred so that the odd sums vanish in exact
// arithmetic and the normal equations stay well conditioned.

void remove_linear_trend(double* values, int count)
{
    DSP_remove_linear(values, count);
}

namespace {

double det3(const double m[3][3])
{
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

}  // namespace

void remove_quadratic_trend(double* values, int count)
{
    if (count < 1)
        return;
    const double mean = array_mean(values, count);
    const double centre = (count - 1) / 2.0;
    double s[5] = {};  // sums of x^0 .. x^4
    double r[3] = {};  // sums of y, x y, x^2 y
    for (int i = 0; i < count; ++i) {
        const double x = i - centre;
        const double y = values[i] - mean;
        double p = 1;
        for (int k = 0; k < 5; ++k) {
            s[k] += p;
            if (k < 3)
                r[k] += p * y;
            p *= x;
        }
    }
    const double normal[3][3] = {{s[0], s[1], s[2]}, {s[1], s[2], s[3]}, {s[2], s[3], s[4]}};
    const double det = det3(normal);
    if (std::fabs(det) < 1e-30)
        return;
    double coef[3];
    for (int c = 0; c < 3; ++c) {
        double m[3][3];
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                m[row][col] = col == c ? r[row] : normal[row][col];
        coef[c] = det3(m) / det;
    }
    for (int i = 0; i < count; ++i) {
        const double x = i - centre;
        values[i] -= coef[2] * x * x + coef[1] * x + coef[0] + mean;
    }
}
