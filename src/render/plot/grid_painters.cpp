#include "render/plot/grid_painters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/c_locale.h"
#include "core/number_helpers.h"
#include "model/view_letters.h"
#include "platform/dsp/frequency_text.h"
#include "platform/dsp/number_text.h"
#include "render/pane_drawing.h"
#include "render/plot/axis_ranges.h"
#include "render/plot/graph_interaction.h"
#include "render/plot/plot_state.h"
#include "render/layout/main_layout.h"
#include "settings/settings.h"
#include "render/views/label_text.h"

namespace {

constexpr double TEN_DAYS_S = 864000;
constexpr int ZERO_FORMAT_SIZE = 32;

gfx::Argb colour(const PLOT_STATE* state, int index) { return state->colors[index]; }

int graph_last_column() { return graph_pane->x1 - graph_pane->x0; }
int graph_last_row() { return graph_pane->y1 - graph_pane->y0; }
int graph_height() { return graph_last_row() + 1; }

// Transforms add 0.5 so that truncation rounds.
int pixel_of(AXIS_TRANSFORM transform, double value) { return static_cast<int>(transform(value)); }

void vertical_line(int column, const gfx::Pen& pen)
{
    pane_draw_line_pen(*graph_pane, column, 0, column, graph_last_row(), pen);
}

void horizontal_line(int row, const gfx::Pen& pen)
{
    pane_draw_line_pen(*graph_pane, 0, row, graph_last_column(), row, pen);
}

// A decade line: three pixels wide in high contrast.
void major_vertical_line(int column, const gfx::Pen& pen)
{
    vertical_line(column, pen);
    if (INI_high_contrast) {
        vertical_line(column - 1, pen);
        vertical_line(column + 1, pen);
    }
}

// The dash patterns of the cursors: the spot cursor and the integration limits share a column
// with their dashes in each other's gaps; the noise markers have shorter dashes.
enum class DASHES { spot, limit, marker };

void cursor_dashes(int column, gfx::Argb dash_colour, DASHES kind)
{
    int k = client_height / (kind == DASHES::marker ? 150 : 100);
    if (k < 1)
        k = 1;
    const int s0 = kind == DASHES::limit ? -k : 0;
    const int last = graph_height() - 1;
    const gfx::Pen pen{dash_colour, 1.0f};
    for (int s = s0; s < last; s += 2 * k) {
        const int e = s + k < last ? s + k : last;
        pane_draw_line_pen(*graph_pane, column, s, column, e, pen);
        if (INI_high_contrast)
            pane_draw_line_pen(*graph_pane, column - 1, s, column - 1, e, pen);
    }
}

// Tick labels: X labels centred under their line, skipped when they would crowd the last
// drawn one; Y labels right-aligned before the chart.
class LABELS {
public:
    explicit LABELS(PLOT_STATE* state) : state(state) {}

    char* buffer() { return state->label_buffer; }
    int size() const { return static_cast<int>(sizeof state->label_buffer); }

    void x_label(int column, gfx::Argb text_colour)
    {
        const int width = text_width();
        const int left = graph_pane->x0 + column - width / 2;
        if (any_drawn && left < last_right + main_font_px)
            return;
        pane_draw_text(*main_pane, left, chart_pane->y1 + main_font_em_px / 2 + 1, main_font, buffer(), text_colour);
        last_right = left + width;
        any_drawn = true;
    }

    void y_label(int row, gfx::Argb text_colour)
    {
        const int left = chart_pane->x0 - text_width() - main_font_px;
        pane_draw_text(*main_pane, left, graph_pane->y0 + row - main_font_em_px / 2, main_font, buffer(), text_colour);
    }

private:
    int text_width() { return round_to_i32(kwl_text_width(main_font, buffer(), true)); }

    PLOT_STATE* state;
    bool any_drawn = false;
    int last_right = 0;
};

// The column of a value on a logarithmic X axis from decade a to b, when it lies in range
// (0.9 x 10^a .. 1.1 x 10^b, a < b): the column of the grid value k x 10^(m - 1) nearest to
// it when within the tolerance, else -1 with in_range still set.
struct GRID_COLUMN {
    bool in_range = false;
    int column = -1;
};

GRID_COLUMN log_grid_column(double value, int a, int b, double tolerance, AXIS_TRANSFORM x_transform)
{
    GRID_COLUMN result;
    if (!(a < b && value >= 0.9 * std::pow(10.0, a) && value <= 1.1 * std::pow(10.0, b)))
        return result;
    result.in_range = true;
    double nearest = 0;
    double distance = HUGE_VAL;
    for (int m = a + 1; m <= b; ++m) {
        for (int k = 10; k >= 1; --k) {
            const double v = k * std::pow(10.0, m - 1);
            if (std::fabs(v - value) < distance) {
                distance = std::fabs(v - value);
                nearest = v;
            }
        }
    }
    if (distance <= tolerance)
        result.column = pixel_of(x_transform, nearest);
    return result;
}

struct LOG_PENS {
    gfx::Pen major;
    gfx::Pen minor;
};

LOG_PENS log_pens(const PLOT_STATE* state)
{
    if (INI_high_contrast)
        return {{colour(state, PC_BLACK_TEXT), 1.0f}, {colour(state, PC_BLACK_TEXT), 1.0f}};
    return {{colour(state, PC_MAJOR_LOG_SCALE), 1.0f}, {colour(state, PC_MINOR_LOG_SCALE), 1.0f}};
}

// The rows of a linear Y axis from y_min to y_max in divisions, with their labels. A value
// closer to zero than one pixel is labelled as 0 with the format stripped of its '+' (unless
// keep_zero_format is set).
void linear_rows(PLOT_STATE* state, LABELS& labels, double y_min, double y_max, int divisions,
                 AXIS_TRANSFORM y_transform, const char* format, const gfx::Pen& pen, bool keep_zero_format,
                 gfx::Argb zero_colour)
{
    if (divisions < 1)
        divisions = 1;
    const double step = (y_max - y_min) / divisions;
    const double zero_band = std::fmin(std::fabs(y_min), std::fabs(y_max)) / graph_height();
    char zero_format[ZERO_FORMAT_SIZE] = {};
    int length = 0;
    for (const char* c = format; *c && length < ZERO_FORMAT_SIZE - 1; ++c) {
        if (*c != '+' || keep_zero_format)
            zero_format[length++] = *c;
    }
    for (int i = 0; i <= divisions; ++i) {
        const double w = y_min + i * step;
        const int row = pixel_of(y_transform, w);
        horizontal_line(row, pen);
        gfx::Argb text_colour = colour(state, PC_BLACK_TEXT);
        if (std::fabs(w) > zero_band) {
            c_snprintf(labels.buffer(), static_cast<size_t>(labels.size()), format, w);
        } else {
            c_snprintf(labels.buffer(), static_cast<size_t>(labels.size()), zero_format, 0.0);
            text_colour = zero_colour;
        }
        clean_num(labels.buffer(), labels.size());
        labels.y_label(row, text_colour);
    }
}

// The zero label of a linear grid stands out unless Y is unlocked in a zoom of this view's
// family.
gfx::Argb zero_label_colour(const PLOT_STATE* state)
{
    const int view = INI_measurement;
    if (!INI_zoom_unlock_Y || measurement_family(state->zoom_view) != measurement_family(view))
        return colour(state, PC_LABEL_TEXT);
    return colour(state, PC_BLACK_TEXT);
}

// Cuts a label after the first "d" that a blank follows: the days of a long span.
void keep_days_only(char* text)
{
    for (char* c = text; *c; ++c) {
        if (c[0] == 'd' && c[1] == ' ') {
            c[1] = 0;
            return;
        }
    }
}

}  // namespace

GRID_KIND grid_kind(int view)
{
    switch (view) {
    case 'P': case 'A': return GRID_FREQUENCY;
    case 'F': return GRID_SPECTRUM;
    case 'M': case 'a': case 'h': case 'm': case 't': return GRID_LOG_LOG;
    case 'f': return GRID_FREQUENCY_DIFF;
    case 'p': case 'w': return GRID_PHASE;
    default: return GRID_NONE;
    }
}

void draw_log_grid(PLOT_STATE* state, int a, int b, int c, int d, AXIS_TRANSFORM x_transform,
                   AXIS_TRANSFORM y_transform)
{
    const LOG_PENS pens = log_pens(state);
    const gfx::Argb spot_colour = colour(state, PC_SPOT_CURSOR);
    LABELS labels(state);

    for (int v = c; v < d; ++v) {
        for (int k = 9; k >= 2; --k)
            horizontal_line(pixel_of(y_transform, k * std::pow(10.0, v)), pens.minor);
    }

    GRID_COLUMN spot;
    if (state->spot_cursor_active)
        spot = log_grid_column(INI_spot_tau, a, b, 1e-9, x_transform);
    const int g = spot.column;

    for (int m = a + 1; m <= b; ++m) {
        for (int k = 9; k >= 2; --k) {
            const int x = pixel_of(x_transform, k * std::pow(10.0, m - 1));
            if (x == g)
                cursor_dashes(x, spot_colour, DASHES::spot);
            else
                vertical_line(x, pens.minor);
        }
    }
    for (int m = a; m <= b; ++m) {
        const double value = std::pow(10.0, m);
        const int x = pixel_of(x_transform, value);
        if (x == g)
            cursor_dashes(x, spot_colour, DASHES::spot);
        else
            major_vertical_line(x, pens.major);
        tau_text(value, false, labels.buffer(), labels.size(), false);
        labels.x_label(x, colour(state, PC_BLACK_TEXT));
    }
    const bool shared_top = graph_pane->y0 == chart_pane->y0;
    for (int v = c; v <= d; ++v) {
        const int row = pixel_of(y_transform, std::pow(10.0, v));
        if (!(row == 1 && shared_top))
            horizontal_line(row, pens.major);
        c_snprintf(labels.buffer(), static_cast<size_t>(labels.size()), "%s", power_string(v));
        clean_num(labels.buffer(), labels.size());
        labels.y_label(row, colour(state, PC_BLACK_TEXT));
    }
    if (spot.in_range && g == -1)
        cursor_dashes(pixel_of(x_transform, INI_spot_tau), spot_colour, DASHES::spot);
}

void draw_linear_grid(PLOT_STATE* state, double a, double b, double c, double e, int d, int n,
                      AXIS_TRANSFORM x_transform, AXIS_TRANSFORM y_transform, GRID_LABEL_WRITER x_label,
                      const char* y_label_format, double* spot)
{
    const gfx::Argb black = colour(state, PC_BLACK_TEXT);
    gfx::Pen pen{black, 1.0f};
    if (!INI_high_contrast)
        pen.dashes = {1, 3};
    LABELS labels(state);

    linear_rows(state, labels, c, e, n, y_transform, y_label_format, pen, false, zero_label_colour(state));

    int g = -1;
    if (spot && state->spot_cursor_active && a <= *spot && *spot <= b)
        g = pixel_of(x_transform, *spot);
    if (d < 1)
        d = 1;
    const double step = (b - a) / d;
    const bool phase_frequency = measurement_family(INI_measurement) == FAMILY_PHASE_FREQUENCY;
    for (int i = 0; i <= d; ++i) {
        const double u = a + i * step;
        int x = pixel_of(x_transform, u);
        if (phase_frequency && (x < g - 1 || x > g + 1))
            x &= ~1;
        if (x == g) {
            if (INI_time_from_mouse)
                *spot = u;
        } else {
            vertical_line(x, pen);
        }
        x_label(u, labels.buffer(), labels.size());
        if (b - a > TEN_DAYS_S && INI_linear_X_labels == 'H')
            keep_days_only(labels.buffer());
        labels.x_label(x, black);
    }
    if (g != -1)
        cursor_dashes(g, colour(state, PC_SPOT_CURSOR), DASHES::spot);
}

void draw_freq_grid(PLOT_STATE* state, int a, int b, double c, double e, int n, AXIS_TRANSFORM x_transform,
                    AXIS_TRANSFORM y_transform, const char* y_label_format)
{
    const LOG_PENS pens = log_pens(state);
    const gfx::Argb black = colour(state, PC_BLACK_TEXT);
    const gfx::Argb spot_colour = colour(state, PC_SPOT_CURSOR);
    const gfx::Argb limit_colour = colour(state, PC_INTEGRATE_CURSOR);
    const gfx::Argb marker_colour = colour(state, PC_TRACE_1 + INI_selected_source);
    LABELS labels(state);

    GRID_COLUMN spot;
    if (state->spot_cursor_active)
        spot = log_grid_column(INI_spot_offset, a, b, 1e-9, x_transform);
    GRID_COLUMN limits[2];
    if (state->int_noise_any) {
        limits[0] = log_grid_column(INI_lower_int_offset, a, b, 1e-6, x_transform);
        limits[1] = log_grid_column(INI_upper_int_offset, a, b, 1e-6, x_transform);
    }
    int markers[NOISE_MARKER_COUNT];
    int n_markers = 0;
    if (INI_table) {
        for (const double offset : noise_markers) {
            if (offset >= 1e-4)
                markers[n_markers++] = pixel_of(x_transform, offset);
        }
    }

    // A grid column under a cursor gets the cursor's dashes instead of its line.
    auto grid_column = [&](int x, bool major) {
        bool marker = false;
        for (int i = 0; i < n_markers; ++i)
            marker = marker || markers[i] == x;
        const bool on_spot = x == spot.column;
        const bool on_limit = x == limits[0].column || x == limits[1].column;
        if (!marker && !on_spot && !on_limit) {
            if (major)
                major_vertical_line(x, pens.major);
            else
                vertical_line(x, pens.minor);
            return;
        }
        if (marker)
            cursor_dashes(x, marker_colour, DASHES::marker);
        if (on_spot)
            cursor_dashes(x, spot_colour, DASHES::spot);
        if (on_limit)
            cursor_dashes(x, limit_colour, DASHES::limit);
    };

    for (int m = a + 1; m <= b; ++m) {
        for (int k = 9; k >= 2; --k)
            grid_column(pixel_of(x_transform, k * std::pow(10.0, m - 1)), false);
    }
    for (int m = a; m <= b; ++m) {
        const double value = std::pow(10.0, m);
        const int x = pixel_of(x_transform, value);
        grid_column(x, true);
        coarse_freq_printf(value, labels.buffer(), labels.size());
        labels.x_label(x, black);
    }
    linear_rows(state, labels, c, e, n, y_transform, y_label_format, pens.major, true, black);

    if (spot.in_range && spot.column == -1)
        cursor_dashes(pixel_of(x_transform, INI_spot_offset), spot_colour, DASHES::spot);
    const double limit_offsets[2] = {INI_lower_int_offset, INI_upper_int_offset};
    for (int i = 0; i < 2; ++i) {
        if (limits[i].in_range && limits[i].column == -1)
            cursor_dashes(pixel_of(x_transform, limit_offsets[i]), limit_colour, DASHES::limit);
    }

    const int h = client_width / 200;
    const int r0 = pixel_of(y_transform, axis_y_max) + 1;
    const gfx::Pen triangle{marker_colour, 1.0f};
    for (int i = 0; i < n_markers; ++i) {
        for (int k = 0; k < h; ++k)
            pane_draw_line_pen(*graph_pane, markers[i] - h + k, r0 + k, markers[i] + h - k, r0 + k, triangle);
    }
}

void draw_view_grid(PLOT_STATE* state, int view, AXIS_TRANSFORM x_transform, AXIS_TRANSFORM y_transform)
{
    // A line every 10 dB, but never more lines than the graph has rows: the scales of a file, or an
    // autoscale over wild levels, may span millions of decibels.
    const int db_divisions = std::clamp(round_to_i32((axis_y_max - axis_y_min) * 0.1), 1, std::max(1, graph_height()));
    switch (grid_kind(view)) {
    case GRID_FREQUENCY:
        draw_freq_grid(state, axis_x_lo_decade, axis_x_hi_decade, axis_y_min, axis_y_max, db_divisions, x_transform,
                       y_transform, "%0.1lf");
        break;
    case GRID_SPECTRUM:
        draw_linear_grid(state, axis_x_min, axis_x_max, axis_y_min, axis_y_max, 10, db_divisions, x_transform,
                         y_transform, freq_khz_int_text, "%0.0lf dBm", &INI_spot_freq);
        break;
    case GRID_LOG_LOG:
        draw_log_grid(state, axis_x_lo_decade, axis_x_hi_decade, axis_y_lo_decade, axis_y_hi_decade, x_transform,
                      y_transform);
        break;
    case GRID_FREQUENCY_DIFF:
        draw_linear_grid(state, axis_x_min, axis_x_max, axis_y_min, axis_y_max, 10, 10, x_transform, y_transform,
                         elapsed_time_text, "%+0.2lE", &INI_spot_time);
        break;
    case GRID_PHASE:
        draw_linear_grid(state, axis_x_min, axis_x_max, axis_y_min, axis_y_max, 10, 10, x_transform, y_transform,
                         elapsed_time_text, "%+0.2lEs", &INI_spot_time);
        break;
    case GRID_NONE:
        break;
    }
}
