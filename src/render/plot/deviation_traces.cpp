#include "render/plot/deviation_traces.h"

#include <algorithm>
#include <cmath>

#include "core/arena.h"
#include "core/number_helpers.h"
#include "model/bin_array.h"
#include "render/pane_drawing.h"
#include "render/plot/plot_state.h"
#include "render/plot/trace_polyline.h"
#include "render/layout/main_layout.h"
#include "settings/settings.h"
#include "render/views/axis_transforms.h"

namespace {

bool valid_deviation(double sigma) { return sigma >= 1e-20 && sigma <= 1e6; }

int truncated(double pixel) { return static_cast<int>(pixel); }

// The error bars of the current window: a vertical line from d - d / g to d + d / g with caps,
// for every point whose factor g reaches MIN_ERROR_BAR_FACTOR. The graph's clip may reach 5
// pixels further left meanwhile (not beyond the graph), so that bars at its edge keep their caps.
void draw_error_bars(const XDEV_TRACE_SET& set, int window, gfx::Argb colour)
{
    KWL_PANE* clip = graph_pane->clip_parent;
    const int clip_left = clip ? clip->x0 : 0;
    if (clip)
        clip->x0 = std::max(clip_left - 5, graph_pane->x0);
    const gfx::Pen pen{colour, 1.0f};
    for (int i = 0; i < set.count[window]; ++i) {
        const double g = set.error_bar[window][i];
        if (!(g >= MIN_ERROR_BAR_FACTOR))
            continue;
        const double d = set.deviation[window][i];
        const int x = truncated(log_x_to_pixel(set.tau[window][i]));
        const int low = truncated(log_y_to_pixel(d - d / g));
        const int high = truncated(log_y_to_pixel(d + d / g));
        pane_draw_line_pen(*graph_pane, x, low, x, high, pen);
        pane_draw_line_pen(*graph_pane, x - 4, low, x + 4, low, pen);
        pane_draw_line_pen(*graph_pane, x - 4, high, x + 4, high, pen);
    }
    if (clip)
        clip->x0 = clip_left;
}

}  // namespace

bool build_xdev_trace(PLOT_TRACES* traces, XDEV_TRACE_SET& set, BIN_ARRAY* const* windows, int n_windows,
                      int current, ARENA& arena)
{
    set = {};
    set.n_windows = n_windows;
    set.current = current;
    set.tau = frame_array<double*>(arena, n_windows);
    set.deviation = frame_array<double*>(arena, n_windows);
    set.error_bar = frame_array<double*>(arena, n_windows);
    set.count = frame_array<int>(arena, n_windows);
    set.style = frame_array<int>(arena, n_windows);
    if (!set.tau || !set.deviation || !set.error_bar || !set.count || !set.style)
        return false;
    for (int w = 0; w < n_windows; ++w) {
        set.tau[w] = set.deviation[w] = set.error_bar[w] = nullptr;
        set.count[w] = 0;
        set.style[w] = 0;
    }
    for (int w = 0; w < n_windows; ++w) {
        BIN_ARRAY* array = windows[w];
        if (!array)
            continue;
        const DEVIATION_BIN* bins = array->bins();
        const int computed = array->n_computed();
        int valid = 0;
        int end = 0;
        double smallest = HUGE_VAL;
        double largest = 0;
        double last_tau = 0;
        for (; end < computed; ++end) {
            if (!bins[end].has_result)
                continue;
            if (!valid_deviation(bins[end].sigma))
                break;
            smallest = std::min(smallest, bins[end].sigma);
            largest = std::max(largest, bins[end].sigma);
            last_tau = bins[end].tau;
            ++valid;
        }
        if (valid < 2)
            continue;
        if (traces->autoscale_deviation) {
            double first_tau = bins[0].tau;
            for (int i = 0; i < end; ++i) {
                if (bins[i].has_result) {
                    first_tau = bins[i].tau;
                    break;
                }
            }
            if (INI_clip_xDEV && traces->enbw > 0)
                first_tau = std::max(first_tau, 0.5 / traces->enbw);
            traces->x_lo_decade = std::min(traces->x_lo_decade, decade_of(first_tau));
            traces->x_hi_decade = std::max(traces->x_hi_decade, decade_of(last_tau - last_tau * 1e-10) + 1);
            traces->y_lo_decade = std::min(traces->y_lo_decade, decade_of(smallest));
            traces->y_hi_decade = std::max(traces->y_hi_decade, decade_of(largest) + 1);
        }
        double* tau = frame_array<double>(arena, valid);
        double* deviation = frame_array<double>(arena, valid);
        double* error_bar = frame_array<double>(arena, valid);
        if (!tau || !deviation || !error_bar)
            return false;
        int k = 0;
        for (int i = 0; i < end; ++i) {
            const DEVIATION_BIN& bin = bins[i];
            if (!bin.has_result)
                continue;
            tau[k] = bin.tau;
            deviation[k] = bin.sigma;
            error_bar[k] = bin.m > 0 ? std::sqrt(static_cast<double>(bin.n) / bin.m) : 0;
            ++k;
        }
        set.tau[w] = tau;
        set.deviation[w] = deviation;
        set.error_bar[w] = error_bar;
        set.count[w] = valid;
        set.style[w] = static_cast<int>(w == current ? traces->style : traces->style & ~STYLE_HEAVY);
        traces->dev_ready = true;
    }
    return true;
}

uint32_t history_colour(uint32_t base, uint32_t pale, int age, int n_windows)
{
    const double f = 1.0 / std::max(n_windows, 4);
    uint32_t result = 0xFF000000u;
    for (const int shift : {16, 8, 0}) {
        const int b = static_cast<int>((base >> shift) & 0xFF);
        const int p = static_cast<int>((pale >> shift) & 0xFF);
        const int channel = std::clamp(b + static_cast<int>(round_to_i32((age + 1) * (p - b) * f)), 0, 255);
        result |= static_cast<uint32_t>(channel) << shift;
    }
    return result;
}

void draw_trace_set(PLOT_STATE* state, int display_position, PLOT_TRACES*, const XDEV_TRACE_SET& set, unsigned style,
                    double* columns, ARENA& arena)
{
    const int n = set.n_windows;
    const int c = set.current;
    const gfx::Argb base = state->colors[display_position];
    const gfx::Argb pale = state->pale_colors[display_position];
    for (int i = 0; i < n; ++i) {
        int age = c - i;
        if (age < 0)
            age += n;
        if (age == 0 || set.count[i] < 1)
            continue;
        draw_trace_polyline(state, trace_pen_width(static_cast<unsigned>(set.style[i])), static_cast<unsigned>(set.style[i]), history_colour(base, pale, age, n),
                            log_x_to_pixel, log_y_to_pixel, set.tau[i], set.deviation[i], set.count[i], nullptr,
                            arena);
    }
    if (c < 0 || c >= n || set.count[c] < 1)
        return;
    if (INI_xDEV_bars)
        draw_error_bars(set, c, base);
    draw_trace_polyline(state, trace_pen_width(style), style, base, log_x_to_pixel, log_y_to_pixel, set.tau[c],
                        set.deviation[c], set.count[c], columns, arena);
}

BANDWIDTH_CLIP::BANDWIDTH_CLIP(double enbw)
{
    if (!INI_clip_xDEV || !(enbw > 0))
        return;
    previous = graph_pane->clip_parent;
    const KWL_PANE& outer = previous ? *previous : *graph_pane;
    clip.x0 = std::clamp(graph_pane->x0 + truncated(log_x_to_pixel(0.5 / enbw)), outer.x0, outer.x1 + 1);
    clip.y0 = outer.y0;
    clip.x1 = outer.x1;
    clip.y1 = outer.y1;
    graph_pane->clip_parent = &clip;
    active = true;
}

BANDWIDTH_CLIP::~BANDWIDTH_CLIP()
{
    if (active)
        graph_pane->clip_parent = previous;
}

bool is_hat_pair(const PLOT_STATE* state, const PLOT_TRACES* traces)
{
    for (const auto& row : state->hat_pairs) {
        for (const PLOT_TRACES* pair : row) {
            if (pair == traces)
                return true;
        }
    }
    return false;
}

void draw_hat_traces(PLOT_STATE* state, ARENA& arena)
{
    constexpr unsigned style = STYLE_SOLID | STYLE_HEAVY;
    for (int k = 0; k < state->hat_source_count; ++k) {
        const HAT_SOURCE& source = state->hat_sources[k];
        double* tau = frame_array<double>(arena, std::max(source.count, 1));
        double* sigma = frame_array<double>(arena, std::max(source.count, 1));
        if (!tau || !sigma)
            return;
        int n = 0;
        for (int i = 0; i < source.count; ++i) {
            if (valid_deviation(source.sigma[i])) {
                tau[n] = source.tau[i];
                sigma[n] = source.sigma[i];
                ++n;
            }
        }
        draw_trace_polyline(state, trace_pen_width(style), style, state->colors[PC_TRACE_1 + k], log_x_to_pixel,
                            log_y_to_pixel, tau, sigma, n, nullptr, arena);
    }
}
