#include "render/plot/trace_statistics.h"

#include <cstdlib>

#include "core/number_helpers.h"
#include "core/reporting.h"
#include "render/plot/plot_state.h"

namespace {

// The selected range when it lies inside the trace; false otherwise.
bool selected_range(const LIN_TRACE& lin, int& first, int& count)
{
    if (!lin.y || lin.sx0 < 0 || lin.sx1 < lin.sx0 || lin.sx1 >= lin.n)
        return false;
    first = lin.sx0;
    count = lin.sx1 - lin.sx0 + 1;
    return true;
}

}  // namespace

bool grow_render_buffers(PLOT_TRACES* traces, int points)
{
    if (traces->render_capacity >= points)
        return true;
    for (double*& buffer : traces->render_buffer) {
        std::free(buffer);
        buffer = nullptr;
    }
    traces->render_capacity = 0;
    const size_t bytes = sizeof(double) * static_cast<size_t>(points > 0 ? points : 0);
    for (double*& buffer : traces->render_buffer)
        buffer = static_cast<double*>(std::malloc(bytes));
    if (traces->render_buffer[0] && traces->render_buffer[1]) {
        traces->render_capacity = points;
        return true;
    }
    VX_warning_printf("Insufficient memory to render trace data -- close one or more plots");
    for (double*& buffer : traces->render_buffer) {
        std::free(buffer);
        buffer = nullptr;
    }
    return false;
}

void selection_sum_mean(PLOT_STATE*, PLOT_TRACES* traces)
{
    LIN_TRACE& lin = traces->LIN;
    int first = 0;
    int count = 0;
    if (!selected_range(lin, first, count))
        return;
    double sum = 0;
    for (int k = 0; k < count; ++k)
        sum += lin.y[first + k];
    lin.sum = sum;
    lin.mean = sum / count;
}

void selection_slope(PLOT_STATE* state, PLOT_TRACES* traces)
{
    LIN_TRACE& lin = traces->LIN;
    int first = 0;
    int count = 0;
    if (!selected_range(lin, first, count))
        return;
    selection_sum_mean(state, traces);
    const double h = (lin.sx1 - lin.sx0) / 2.0;
    double numerator = 0;
    double denominator = 0;
    for (int k = 0; k < count; ++k) {
        numerator += (lin.y[first + k] - lin.mean) * (k - h);
        denominator += (k - h) * (k - h);
    }
    lin.half_span = h;
    lin.slope = denominator > 1e-30 ? numerator / denominator : 0;
}

int uniform_grid_index(const double* x, int n, double value, bool clamp)
{
    if (n < 1)
        return clamp ? 0 : -1;
    if (value < x[0])
        return clamp ? 0 : -1;
    if (value > x[n - 1])
        return clamp ? n - 1 : -1;
    const double span = x[n - 1] - x[0];
    if (span < 1e-30)
        return 0;
    const int64_t index = round_to_i64((value - x[0]) / span * (n - 1));
    return static_cast<int>(index < 0 ? 0 : (index > n - 1 ? n - 1 : index));
}
