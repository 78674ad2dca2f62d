#include "platform/dsp/detrend.h"

void DSP_remove_linear(double* values, int n)
{
    if (!values || n < 1)
        return;
    // With the index centred, slope and mean are independent.
    const double middle = 0.5 * (n - 1);
    double mean = 0.0;
    double moment = 0.0;
    double spread = 0.0;
    for (int i = 0; i < n; ++i) {
        const double t = i - middle;
        mean += values[i];
        moment += t * values[i];
        spread += t * t;
    }
    mean /= n;
    const double slope = spread > 0.0 ? moment / spread : 0.0;
    for (int i = 0; i < n; ++i)
        values[i] -= mean + slope * (i - middle);
}
