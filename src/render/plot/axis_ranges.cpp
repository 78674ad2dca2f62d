#include "render/plot/axis_ranges.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

#include "core/number_helpers.h"
#include "core/reporting.h"
#include "model/limit_masks.h"
#include "model/view_letters.h"
#include "render/plot/mask_lines.h"
#include "render/plot/plot_state.h"
#include "render/layout/main_layout.h"
#include "settings/settings.h"
#include "render/views/axis_transforms.h"

double shown_x_min = 0;
double shown_x_max = 0;
double min_sample_interval = 0.1;
int prev_y_lo_decade = 0;
int prev_y_hi_decade = 0;

namespace {

constexpr int MAX_SANE_DECADE = 30;
constexpr const char* CORRUPT_DATA_WARNING = "(Invalid or corrupt data)";

bool has_log_x(int view) { return measurement_x_axis(view) == AXIS_LOG; }
bool has_log_y(int view) { return measurement_y_axis(view) == AXIS_LOG; }
bool is_deviation_view(int view) { return measurement_family(view) == FAMILY_DEVIATION; }
bool same_family(int a, int b) { return measurement_family(a) != FAMILY_NONE && measurement_family(a) == measurement_family(b); }

// Views whose Y axis is a linear range rather than decades.
bool has_linear_y_range(int view)
{
    switch (view) {
    case 'A': case 'F': case 'P': case 'f': case 'p': case 'w':
        return true;
    default:
        return false;
    }
}

// Views whose X axis is given in decades.
bool has_x_decades(int view) { return view == 'A' || view == 'P' || is_deviation_view(view); }

double power_of_ten(int decade) { return std::pow(10.0, decade); }

// The ends of a linear axis, widened as the transforms widen them when they coincide.
void make_sound(double& lo, double& hi)
{
    const LINEAR_AXIS axis = linear_axis(lo, hi);
    lo = axis.start;
    hi = axis.start + axis.span;
}

void reset_axes(PLOT_STATE* state)
{
    axis_x_lo_decade = axis_y_lo_decade = INT_MAX;
    axis_x_hi_decade = axis_y_hi_decade = INT_MIN + 1;
    axis_y_min = axis_x_min = shown_x_min = min_sample_interval = DBL_MAX;
    axis_y_max = axis_x_max = shown_x_max = -DBL_MAX;
    state->graph_valid = false;
}

void widen_for_plot(PLOT_STATE* state, const PLOT_TRACES& t, int view)
{
    if (t.LIN.n > 0 || t.dev_ready)
        min_sample_interval = std::min(min_sample_interval, t.tau0);
    auto take_y = [&] {
        axis_y_min = std::min(axis_y_min, t.y_min);
        axis_y_max = std::max(axis_y_max, t.y_max);
    };
    switch (view) {
    case 'A':
    case 'P':
        if (!(view == 'A' ? t.XAM.present : t.XPN.present))
            return;
        take_y();
        axis_x_lo_decade = std::min(axis_x_lo_decade, t.x_lo_decade);
        axis_x_hi_decade = std::max(axis_x_hi_decade, t.x_hi_decade);
        break;
    case 'F':
        if (!t.has_spectrum)
            return;
        take_y();
        axis_x_min = std::min(axis_x_min, t.x_min);
        axis_x_max = std::max(axis_x_max, t.x_max);
        break;
    case 'f':
    case 'p':
    case 'w':
        if (t.LIN.n < 1)
            return;
        take_y();
        axis_x_min = shown_x_min = std::min(axis_x_min, t.x_min);
        axis_x_max = shown_x_max = std::max(axis_x_max, t.x_max);
        break;
    default:
        if (!is_deviation_view(view) || !t.dev_ready)
            return;
        axis_x_lo_decade = std::min(axis_x_lo_decade, t.x_lo_decade);
        axis_x_hi_decade = std::max(axis_x_hi_decade, t.x_hi_decade);
        axis_y_lo_decade = std::min(axis_y_lo_decade, t.y_lo_decade);
        axis_y_hi_decade = std::max(axis_y_hi_decade, t.y_hi_decade);
        break;
    }
    state->graph_valid = true;
}

void widen_for_hat(PLOT_STATE* state)
{
    if (!state->hat_active)
        return;
    const INDEXED_TABLE<HAT_SOURCE>& sources = state->hat_sources;
    for (int r = sources.first(); r >= 0; r = sources.next(r)) {
        const HAT_SOURCE& source = sources[r];
        for (int i = 0; i < source.count; ++i) {
            const double sigma = source.sigma[i];
            if (!(sigma >= 1e-20))
                continue;
            axis_y_lo_decade = std::min(axis_y_lo_decade, decade_of(sigma));
            axis_y_hi_decade = std::max(axis_y_hi_decade, decade_of(sigma) + 1);
        }
    }
}

bool insane(int decade) { return decade > MAX_SANE_DECADE || decade < -MAX_SANE_DECADE; }

// Anti-flicker: a change of the Y decades against the previous frame's is accepted only when
// the opposite change is at least AXIS_HYSTERESIS_S old; otherwise the previous decades stay.
void hold_y_decades(PLOT_STATE* state, int view)
{
    if (view != last_graph_view || !(prev_y_lo_decade >= -19 && prev_y_lo_decade <= -2) ||
        !(prev_y_hi_decade >= -19 && prev_y_hi_decade <= -2) || prev_y_lo_decade >= prev_y_hi_decade ||
        is_deviation_view(state->zoom_view))
        return;
    const double now = axis_clock_now();
    if (t_last_narrowing == 0)
        t_last_narrowing = now;
    if (t_last_widening == 0)
        t_last_widening = now;
    const bool narrower = axis_y_lo_decade > prev_y_lo_decade || axis_y_hi_decade < prev_y_hi_decade;
    const bool wider = axis_y_lo_decade < prev_y_lo_decade || axis_y_hi_decade > prev_y_hi_decade;
    bool keep_previous = false;
    if (narrower) {
        if (now - t_last_widening >= AXIS_HYSTERESIS_S)
            t_last_narrowing = now;
        else
            keep_previous = true;
    } else if (wider) {
        if (now - t_last_narrowing >= AXIS_HYSTERESIS_S)
            t_last_widening = now;
        else
            keep_previous = true;
    }
    if (keep_previous) {
        axis_y_lo_decade = prev_y_lo_decade;
        axis_y_hi_decade = prev_y_hi_decade;
    }
}

void check_decades(PLOT_STATE* state, int view)
{
    const bool deviation = is_deviation_view(view);
    if (has_x_decades(view)) {
        if (insane(axis_x_lo_decade) || insane(axis_x_hi_decade)) {
            axis_x_lo_decade = 1;
            axis_x_hi_decade = 5;
            VX_warning_printf("%s", CORRUPT_DATA_WARNING);
        }
        axis_x_max = power_of_ten(axis_x_hi_decade);
        axis_x_min = power_of_ten(axis_x_lo_decade);
    }
    if (!deviation)
        return;
    hold_y_decades(state, view);
    if (insane(axis_y_lo_decade) || insane(axis_y_hi_decade)) {
        axis_y_lo_decade = -15;
        axis_y_hi_decade = -7;
        VX_warning_printf("%s", CORRUPT_DATA_WARNING);
    }
    axis_y_max = power_of_ten(axis_y_hi_decade);
    axis_y_min = power_of_ten(axis_y_lo_decade);
}

int graph_height_px() { return graph_pane ? graph_pane->y1 - graph_pane->y0 : 0; }

void range_deviation_view(PLOT_STATE* state)
{
    if (is_deviation_view(state->zoom_view)) {
        axis_x_lo_decade = decade_of(state->zoom.x0);
        axis_x_hi_decade = decade_of(state->zoom.x1) + 1;
        axis_y_lo_decade = decade_of(state->zoom.y0);
        axis_y_hi_decade = decade_of(state->zoom.y1) + 1;
    }
    axis_x_lo_decade = std::max(axis_x_lo_decade, -9);
    axis_x_hi_decade = std::min(axis_x_hi_decade, 9);
    axis_x_min = power_of_ten(axis_x_lo_decade);
    axis_x_max = power_of_ten(axis_x_hi_decade);
    axis_y_min = power_of_ten(axis_y_lo_decade);
    axis_y_max = power_of_ten(axis_y_hi_decade);
}

void range_phase_frequency_view(PLOT_STATE* state, int view, bool capture)
{
    const bool zoomed = same_family(state->zoom_view, view);
    if (zoomed) {
        if (capture && (state->view_changed || !INI_zoom_unlock_Y)) {
            state->zoom.y0 = axis_y_min;
            state->zoom.y1 = axis_y_max;
            state->view_changed = 0;
            const int height = graph_height_px();
            state->zoom.y_step = (state->zoom.y1 - state->zoom.y0) / (height > 0 ? height : 1);
        }
        if (INI_zoom_unlock_Y) {
            axis_y_min = state->zoom.y0;
            axis_y_max = state->zoom.y1;
        }
        axis_x_min = shown_x_min = state->zoom.x0;
        axis_x_max = shown_x_max = state->zoom.x1;
    } else {
        axis_x_min = std::floor(axis_x_min);
        axis_x_max = round_up_axis_end(axis_x_max);
    }
    make_sound(axis_x_min, axis_x_max);

    if (view == state->latch_view) {
        axis_y_min = state->latched_y_min;
        axis_y_max = state->latched_y_max;
    } else if (!(INI_zoom_unlock_Y && zoomed) && state->graph_valid) {
        symmetric_axis_range(axis_y_min, axis_y_max);
    }
    make_sound(axis_y_min, axis_y_max);
}

// dB ends of a zoomed spectrum or noise view: whole tens below and above the zoom.
void zoomed_db_range(const PLOT_STATE* state)
{
    axis_y_min = 10.0 * round_to_i64((state->zoom.y0 - 5) / 10);
    axis_y_max = 10.0 * round_to_i64((state->zoom.y1 - 5) / 10) + 10;
}

void range_noise_view(PLOT_STATE* state, int view)
{
    if (same_family(state->zoom_view, view)) {
        axis_x_lo_decade = decade_of(state->zoom.x0);
        axis_x_hi_decade = decade_of(state->zoom.x1) + 1;
        zoomed_db_range(state);
    }
    axis_x_lo_decade = std::max(axis_x_lo_decade, -4);
    axis_x_hi_decade = std::min(axis_x_hi_decade, 8);
    axis_x_min = power_of_ten(axis_x_lo_decade);
    axis_x_max = power_of_ten(axis_x_hi_decade);
}

// The transforms add 0.5, so truncation rounds.
int pixel_of(double value, AXIS_TRANSFORM transform) { return static_cast<int>(transform(value)); }

void place_selection(PLOT_STATE* state, int view)
{
    if (!same_family(state->select_view, view))
        return;
    if (view != 'P' && view != 'A') {
        state->selection.y0 = axis_y_min;
        state->selection.y1 = axis_y_max;
    }
    const AXIS_TRANSFORM x_transform = has_log_x(view) ? log_x_to_pixel : lin_x_to_pixel;
    state->selection_px.x0 = pixel_of(state->selection.x0, x_transform);
    state->selection_px.x1 = pixel_of(state->selection.x1, x_transform);
    state->selection_px.y0 = pixel_of(state->selection.y0, lin_y_to_pixel);
    state->selection_px.y1 = pixel_of(state->selection.y1, lin_y_to_pixel);
}

}  // namespace

void widen_axes_for_mask_line(const LIMIT_LINE& line, int view)
{
    if (has_log_x(view)) {
        axis_x_hi_decade = std::max(axis_x_hi_decade, decade_of(line.max_x - line.max_x * 1e-5) + 1);
        axis_x_lo_decade = std::min(axis_x_lo_decade, decade_of(line.min_x));
    }
    if (has_linear_y_range(view)) {
        axis_y_max = std::max(axis_y_max, line.max_y);
        axis_y_min = std::min(axis_y_min, line.min_y);
    } else if (has_log_y(view)) {
        axis_y_hi_decade = std::max(axis_y_hi_decade, decade_of(line.max_y - line.max_y * 0.001) + 1);
        axis_y_lo_decade = std::min(axis_y_lo_decade, decade_of(line.min_y));
    }
}

double round_up_axis_end(double value)
{
    if (!(value > 0) || !std::isfinite(value))
        return 0;
    // Steps of a tenth of the decade, counted as whole numbers and scaled by an exact power
    // of ten, so that no sum of inexact steps drifts below or past the end.
    const int exponent = decade_of(value) - 1;
    const double scale = std::pow(10.0, std::abs(exponent));
    const double steps = exponent < 0 ? value * scale : value / scale;
    double whole = std::ceil(steps);
    if (whole - steps > 1 - 1e-9)
        whole -= 1;
    return exponent < 0 ? whole / scale : whole * scale;
}

void symmetric_axis_range(double& lo, double& hi)
{
    const double magnitude = std::max(std::fabs(hi), std::fabs(lo));
    if (!(magnitude > 0) || !std::isfinite(magnitude))
        return;
    const double g = std::pow(10.0, decade_of(magnitude) + 1);
    const double data_lo = lo;
    const double data_hi = hi;
    for (const double v : {1.0, 2.0, 4.0}) {
        if (-g / v > data_lo || g / v < data_hi)
            break;
        lo = -g / v;
        hi = g / v;
    }
}

void autorange_axes(PLOT_STATE* state, bool capture)
{
    const int view = INI_measurement;
    reset_axes(state);

    for (int slot = 0; slot < MASK_SLOTS; ++slot) {
        if (const LIMIT_LINE* line = mask_line_for_view(state, slot, true))
            widen_axes_for_mask_line(*line, view);
    }
    for (const PLOT_TRACES& t : state->traces)
        widen_for_plot(state, t, view);
    widen_for_hat(state);

    if (state->graph_valid)
        check_decades(state, view);

    switch (measurement_family(view)) {
    case FAMILY_DEVIATION:
        range_deviation_view(state);
        break;
    case FAMILY_PHASE_FREQUENCY:
        range_phase_frequency_view(state, view, capture);
        break;
    case FAMILY_SPECTRUM:
        if (same_family(state->zoom_view, view)) {
            axis_x_min = state->zoom.x0;
            axis_x_max = state->zoom.x1;
            zoomed_db_range(state);
        }
        break;
    case FAMILY_PHASE_NOISE:
    case FAMILY_AM_NOISE:
        range_noise_view(state, view);
        break;
    default:
        break;
    }
    place_selection(state, view);
}

void apply_min_zoom_span(PLOT_STATE* state)
{
    if (measurement_x_axis(INI_measurement) != AXIS_LINEAR || !state->graph_valid)
        return;
    const double m = 5 * min_sample_interval;
    if (!(state->zoom.x1 - state->zoom.x0 < m))
        return;
    if (state->zoom.x1 - m > 0)
        state->zoom.x0 = state->zoom.x1 - m;
    else if (axis_x_max > state->zoom.x0 + m)
        state->zoom.x1 = state->zoom.x0 + m;
}
