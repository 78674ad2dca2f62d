#include "shell/development_experiments.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

#include "core/reporting.h"
#include "model/development_mode.h"
#include "model/noise_group.h"
#include "model/plot_table.h"
#include "platform/ui/virtual_keys.h"
#include "render/plot/plot_state.h"
#include "render/window_layer.h"
#include "settings/settings.h"

namespace {

constexpr double PI = std::numbers::pi;

double bounded(double sigma) { return sigma > 1e-20 && sigma < 1e20 ? sigma : 1e-20; }

bool experiments_allowed()
{
    if (!dev_mode) {
        VX_user_error_printf("Experimental feature available in development mode only");
        return false;
    }
    if (INI_measurement != 'a') {
        VX_user_error_printf("Select Allan deviation measurement view first");
        return false;
    }
    return true;
}

// The ADEV bins of the plot's first window, or null when it has none.
BIN_ARRAY* first_adev(SOURCE& plot)
{
    if (!plot.P[0] || plot.deviations.ADEV.empty() || !plot.deviations.ADEV[0])
        return nullptr;
    return plot.deviations.ADEV[0].get();
}

}  // namespace

double cross_adev_sigma(const double* a, const double* b, int count, int m, double tau, int threshold, int* terms)
{
    const int n = std::max(0, count - 2 * m);
    double mean = 0;
    for (int k = 0; k < n; k++) {
        const double term = (a[k + 2 * m] - 2 * a[k + m] + a[k]) * (b[k + 2 * m] - 2 * b[k + m] + b[k]);
        mean += (term - mean) / (k + 1);
    }
    *terms = n;
    if (n < threshold || n == 0)
        return 1e-20;
    return bounded(std::sqrt(std::fabs(mean) / 2) / tau);
}

double adev_from_noise_grid(const double* grid, size_t cells, int first_cell, double nu0, double tau,
                            double minus_db)
{
    const int last_cell = static_cast<int>(cells) - 1;
    const int end = std::min(last_cell, static_cast<int>(std::lround((std::log10(1 / (2 * tau)) + 4) / 12 * 9999)));
    double sum = 0;
    for (int i = std::max(0, first_cell); i < end; i++) {
        const double f0 = noise_grid_offset(i);
        const double f1 = noise_grid_offset(i + 1);
        const double k = std::pow(10, (grid[i] - minus_db) / 10);
        const double m = std::pow(10, (grid[i + 1] - minus_db) / 10);
        const double s = std::sin(PI * tau * (f0 + f1) / 2);
        sum += (k + m) / 2 * (f1 - f0) * 2 * s * s * s * s / std::pow(PI * tau * nu0, 2);
    }
    return bounded(std::sqrt(2 * sum));
}

void experimental_cross_adev()
{
    if (!experiments_allowed())
        return;
    SOURCE* a = source_at_display_position(0);
    SOURCE* b = source_at_display_position(1);
    if (!a || !b) {
        VX_user_error_printf("Need 2 sources");
        return;
    }
    BIN_ARRAY* bins = first_adev(*b);
    if (!a->P[0] || !bins) {
        VX_user_error_printf("No phase/frequency record");
        return;
    }
    {
        SOURCE_LOCK hold_a(*a);
        SOURCE_LOCK hold_b(*b);
        const int count = std::min(a->P[0]->count, b->P[0]->count);
        const DEVIATION_BIN* bin = bins->bins();
        for (int i = 0; i < bins->n_bins(); i++) {
            int terms = 0;
            const double sigma = cross_adev_sigma(a->P[0]->x.data(), b->P[0]->x.data(), count, bin[i].m, bin[i].tau,
                                                  bins->threshold(), &terms);
            bins->set_result(i, terms, sigma);
        }
        b->update_extents();
    }
    VX_status_printf("Done");
}

void experimental_adev_from_noise()
{
    if (!experiments_allowed())
        return;
    int slot = 0;
    SOURCE* plot = source_at_display_position(0, &slot);
    if (!plot) {
        VX_warning_printf("No source trace");
        return;
    }
    const PLOT_TRACES& traces = plot_state.traces[slot];
    if (!traces.XPN.present) {
        VX_warning_printf("Invalid XPN ibuff");
        return;
    }
    const double* grid = traces.XPN.grid;
    const double* filled = std::find_if(grid, grid + NOISE_IBUFF_SIZE, [](double v) { return v != DBL_MAX; });
    if (filled == grid + NOISE_IBUFF_SIZE) {
        VX_warning_printf("Empty XPN ibuff");
        return;
    }
    BIN_ARRAY* bins = first_adev(*plot);
    if (!bins) {
        VX_user_error_printf("No phase/frequency record");
        return;
    }
    const int first_cell = static_cast<int>(filled - grid);
    const double f_lo = noise_grid_offset(first_cell);
    const double minus_db = kwl_key_held(vk::shift) ? 3 : 0;
    {
        SOURCE_LOCK hold(*plot);
        const DEVIATION_BIN* bin = bins->bins();
        for (int i = 0; i < bins->n_bins(); i++) {
            if (bin[i].tau > 1 / (5 * f_lo))
                continue;
            bins->set_result(i, bin[i].n, adev_from_noise_grid(grid, NOISE_IBUFF_SIZE, first_cell, traces.input_freq,
                                                               bin[i].tau, minus_db));
        }
        plot->update_extents();
    }
    VX_status_printf("Done");
}
