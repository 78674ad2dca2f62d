#include "render/plot/noise_traces.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/assertion.h"
#include "core/number_helpers.h"
#include "core/spline.h"
#include "model/display_trace.h"
#include "model/noise_group.h"
#include "model/source.h"
#include "model/view_letters.h"
#include "platform/dsp/frequency_text.h"
#include "render/pane_drawing.h"
#include "render/plot/plot_state.h"
#include "render/plot/trace_polyline.h"
#include "render/layout/main_layout.h"
#include "settings/settings.h"

namespace {

constexpr gfx::Argb FLOOR_POINT_COLOUR = 0xFFFF0000;

int truncated(double pixel) { return static_cast<int>(pixel); }

// Grid index of a decade edge of the offset axis.
int grid_index_of_decade(int decade) { return round_to_i32((decade + 4) / 12.0 * (NOISE_IBUFF_SIZE - 1)); }

void set_antialias(bool on)
{
    if (gfx::Surface* surface = pane_surface(*graph_pane))
        surface->set_antialias(on);
}

}  // namespace

void track_noise_range(PLOT_TRACES* traces, SOURCE* source, double level)
{
    if (!traces || !source || !traces->autoscale_noise)
        return;
    if (level > traces->y_max) {
        traces->y_max = round_to_step(level + 10, 10);
        SOURCE_LOCK lock(*source);
        source->lf_max_scale = std::max(source->lf_max_scale, traces->y_max);
    } else if (level < traces->y_min) {
        traces->y_min = round_to_step(level - 10, 10);
        SOURCE_LOCK lock(*source);
        const double lowest = std::max(traces->y_min, LOWEST_SLOT_NOISE_LEVEL);
        source->lf_min_scale = std::min(source->lf_min_scale, lowest);
    }
}

void draw_noise_trace(PLOT_STATE* state, PLOT_TRACES* traces, SOURCE* source, unsigned style,
                      AXIS_TRANSFORM y_transform, const double* grid, const uint32_t* grid_colours, double* columns,
                      ARENA& arena)
{
    const int p0 = grid_index_of_decade(axis_x_lo_decade);
    const int p1 = grid_index_of_decade(axis_x_hi_decade);
    VX_ASSERT(p1 < NOISE_IBUFF_SIZE);
    VX_ASSERT(p0 >= 0);
    const int points = p1 - p0 + 1;
    if (points < 1 || points > MAX_POLYLINE_POINTS)
        return;
    gfx::Point* out = frame_array<gfx::Point>(arena, points + 1);
    gfx::Argb* colours = frame_array<gfx::Argb>(arena, points + 1);
    if (!out || !colours)
        return;
    const double step = static_cast<double>(graph_width) / points;
    const bool marks = style & STYLE_MARK_POINTS;
    int n = 0;
    double position = 0;
    for (int p = p0; p <= p1; ++p, position += step) {
        const double v = grid[p];
        if (v == DBL_MAX)
            continue;
        const gfx::Point point{round_to_i32(position), truncated(y_transform(v))};
        track_noise_range(traces, source, v);
        if (n > 0 && point == out[n - 1])
            continue;
        if (marks && (n == 0 || point.x != out[n - 1].x))
            draw_x_mark(state, point.x, point.y, grid_colours[p]);
        out[n] = point;
        colours[n] = grid_colours[p];
        ++n;
    }
    pane_draw_polyline_colors(*graph_pane, static_cast<int>(style & (STYLE_HATCHED | STYLE_HEAVY)), out, colours,
                              static_cast<size_t>(n));
    fill_polyline_columns(out, n, columns);
}

void draw_noise_points(PLOT_STATE*, AXIS_TRANSFORM x_transform, AXIS_TRANSFORM y_transform,
                       const NOISE_GROUP& floor, PLOT_TRACES* traces, SOURCE* source, gfx::Argb colour, ARENA& arena,
                       DISPLAY_TRACE& visible_floor)
{
    visible_floor.count = 0;
    const int n = std::clamp(floor.n_floor_entries, 0, MAX_PAM_FLOOR_ENTRIES);
    if (n < 1)
        return;
    const int first_column = truncated(x_transform(floor.floor_offset[0]));
    const int64_t span = int64_t{truncated(x_transform(floor.floor_offset[n - 1]))} - first_column;
    if (span > MAX_POLYLINE_POINTS)
        return;

    if (floor.floor_negated) {
        gfx::Point* points = frame_array<gfx::Point>(arena, n);
        if (!points)
            return;
        for (int i = 0; i < n; ++i)
            points[i] = {truncated(x_transform(floor.floor_offset[i])), truncated(y_transform(floor.floor_level[i]))};
        const bool heavy = INI_trace_thickness & static_cast<uint32_t>(measurement_flag(INI_measurement));
        pane_draw_polyline_pen(*graph_pane, points, static_cast<size_t>(n),
                               gfx::Pen{FLOOR_POINT_COLOUR, heavy ? 2.4f : 1.0f});
        return;
    }

    double* px = frame_array<double>(arena, n);
    double* py = frame_array<double>(arena, n);
    if (!px || !py)
        return;
    double lowest = HUGE_VAL;
    double highest = -HUGE_VAL;
    for (int i = 0; i < n; ++i) {
        px[i] = x_transform(floor.floor_offset[i]);
        py[i] = y_transform(floor.floor_level[i]);
        lowest = std::min(lowest, floor.floor_level[i]);
        highest = std::max(highest, floor.floor_level[i]);
    }
    track_noise_range(traces, source, highest);
    track_noise_range(traces, source, lowest);

    const int kept = strictly_ascending_points(px, py, n, px, py);
    if (kept < 2 || span < 1)
        return;
    const int m = static_cast<int>(span) + 1;
    double* u = frame_array<double>(arena, m);
    double* rows = frame_array<double>(arena, m);
    gfx::Point* area = frame_array<gfx::Point>(arena, 2 * int64_t{m});
    if (!u || !rows || !area)
        return;
    for (int k = 0; k < m; ++k)
        u[k] = std::clamp(static_cast<double>(first_column + k), px[0], px[kept - 1]);
    if (!spline_resample(px, py, kept, u, rows, m))
        return;

    const int bottom = graph_pane->y1 - graph_pane->y0;
    int count = 0;
    for (int k = 0; k < m; ++k) {
        const int c = first_column + k;
        if (c < 0 || c >= graph_width)
            continue;
        const double r = rows[k];
        if (visible_floor.count < DISPLAY_TRACE_POINTS) {
            visible_floor.offset[visible_floor.count] = pixel_to_log_x_raw(c);
            visible_floor.value[visible_floor.count] = pixel_to_lin_y(r);
            ++visible_floor.count;
        }
        const gfx::Point curve{c, round_to_i32(r)};
        const gfx::Point base{c, bottom};
        const bool curve_first = count % 4 == 0;
        area[count++] = curve_first ? curve : base;
        area[count++] = curve_first ? base : curve;
    }
    set_antialias(false);
    pane_draw_polyline_pen(*graph_pane, area, static_cast<size_t>(count), gfx::Pen{colour, 1.0f});
    set_antialias(true);
}

void store_column_trace(const double* rows, int columns, double scale, double shift, DISPLAY_TRACE& out)
{
    const int n = std::clamp(columns, 0, DISPLAY_TRACE_POINTS);
    bool any = false;
    for (int x = 0; x < n; ++x) {
        out.offset[x] = pixel_to_log_x_raw(x);
        const double row = rows[x];
        out.value[x] = row == DBL_MAX ? DBL_MAX : (pixel_to_lin_y(row) - shift) / scale;
        any = any || row != DBL_MAX;
    }
    out.count = any ? n : 0;
}

void draw_spur_marks(PLOT_STATE* state, AXIS_TRANSFORM x_transform, AXIS_TRANSFORM y_transform,
                     PLOT_TRACES* traces, const NOISE_GROUP& group, gfx::Argb colour, bool ctrl_tab_held)
{
    if (!INI_mark_spurs)
        return;
    const float width = (traces->style & STYLE_HEAVY) ? 2.4f : 1.5f;
    // Heavy traces get a 50 percent hatch, the others a diagonal cross.
    gfx::Pen hatched{colour, width};
    hatched.hatched = true;
    hatched.half_tone = (traces->style & STYLE_HEAVY) != 0;
    const gfx::Pen background{state->colors[PC_TRACE_BKGND], width};
    set_antialias(false);
    const int n = std::clamp(group.n_spurs, 0, MAX_PAM_SPUR_ENTRIES);
    for (int i = 0; i < n; ++i) {
        const NOISE_SPUR& spur = group.spurs[i];
        if ((spur.suppressed && !ctrl_tab_held) || !(spur.noise_level < -2))
            continue;
        const int x = truncated(x_transform(spur.abs_offset));
        const int from = truncated(y_transform(spur.noise_level));
        const int to = truncated(y_transform(group.gain + spur.level));
        pane_draw_line_pen(*graph_pane, x, from, x, to, background);
        pane_draw_line_pen(*graph_pane, x, from, x, to, hatched);
    }
    set_antialias(true);
}

bool integration_limits_labelled(const PLOT_STATE* state, int view)
{
    return view == 'P' && INI_view_mode == 0 && state->int_noise_any && state->graph_valid;
}

void draw_integration_limit_labels(PLOT_STATE* state, AXIS_TRANSFORM x_transform)
{
    const double lowest = std::pow(10.0, axis_x_lo_decade);
    const double highest = std::pow(10.0, axis_x_hi_decade);
    const int row = graph_pane->y1 - graph_pane->y0 - main_font_em_px - 4;
    const int gap = std::max(main_font_px / 2, 2);
    const double limits[2] = {INI_lower_int_offset, INI_upper_int_offset};
    for (int i = 0; i < 2; ++i) {
        if (!(limits[i] >= lowest && limits[i] <= highest))
            continue;
        char* text = coarse_freq_printf(limits[i], state->label_buffer, sizeof state->label_buffer);
        const int column = truncated(x_transform(limits[i]));
        const int x = i == 0 ? column - gap - kwl_text_width_px(text, main_font, false) : column + gap;
        pane_draw_text(*graph_pane, x, row, main_font, text, state->colors[PC_LABEL_TEXT]);
    }
}

void draw_raw_channel_traces(PLOT_STATE* state, const PLOT_TRACES& traces, const NOISE_GROUP& group,
                             gfx::Argb colour, AXIS_TRANSFORM x_transform, AXIS_TRANSFORM y_transform, ARENA& arena)
{
    const int n = group.n_points;
    if (traces.n_raw_channels <= 0 || n <= 0)
        return;
    double* x = frame_array<double>(arena, n);
    double* y = frame_array<double>(arena, n);
    if (!x || !y)
        return;
    for (int c = 0; c < traces.n_raw_channels; ++c) {
        const double* values = traces.raw_values[c];
        int kept = 0;
        for (int i = 0; i < n; ++i) {
            if (group.point_offset[i] > 0 && values[i] != DBL_MAX) {
                x[kept] = group.point_offset[i];
                y[kept] = values[i];
                ++kept;
            }
        }
        draw_trace_polyline(state, 1.0f, STYLE_SOLID, colour, x_transform, y_transform, x, y, kept, nullptr, arena);
    }
}
