#include "render/plot/trace_polyline.h"

#include <algorithm>
#include <cmath>

#include "core/arena.h"
#include "core/number_helpers.h"
#include "core/spline.h"
#include "render/pane_drawing.h"
#include "render/plot/plot_state.h"
#include "render/layout/main_layout.h"

namespace {

double through(AXIS_TRANSFORM transform, double value) { return transform ? transform(value) : value; }

// The pixel of a transformed value, truncated as the transforms expect (they add 0.5). Values
// beyond the int range cannot occur: the transforms bound their results.
int truncated(double pixel) { return static_cast<int>(pixel); }

gfx::Pen trace_pen(float width, unsigned style, gfx::Argb colour)
{
    gfx::Pen pen{colour, width};
    if (style & STYLE_HATCHED)
        pen.hatched = true;
    else if (style & STYLE_DASHED)
        pen.dashes = {5, 2, 15, 4};
    return pen;
}

void store_column(double* columns, int column, double row)
{
    if (columns && column >= 0 && column < graph_width)
        columns[column] = row;
}

// Rows of the plain mode: per column the smallest and largest row folded since the last
// emitted column. Returns the number of points written (never more than count).
int reduce_to_columns(PLOT_STATE* state, AXIS_TRANSFORM x_transform, AXIS_TRANSFORM y_transform, const double* x,
                      const double* y, int count, bool marks, gfx::Argb colour, gfx::Point* out)
{
    int n = 0;
    bool pending = false;
    bool emitted = false;
    int last_column = 0;
    int row_min = 0;
    int row_max = 0;
    auto emit = [&](int column) {
        out[n++] = {column, row_min};
        if (marks)
            draw_x_mark(state, column, row_min, colour);
        if (row_max != row_min) {
            out[n++] = {column, row_max};
            if (marks)
                draw_x_mark(state, column, row_max, colour);
        }
        pending = false;
    };
    for (int i = 0; i < count; ++i) {
        const int column = truncated(through(x_transform, x[i]));
        const int row = truncated(through(y_transform, y[i]));
        if (!pending) {
            row_min = row_max = row;
            pending = true;
        } else {
            row_min = row < row_min ? row : row_min;
            row_max = row > row_max ? row : row_max;
        }
        if (!emitted || column != last_column) {
            emit(column);
            last_column = column;
            emitted = true;
        }
    }
    // Points that fell into the last emitted column after it was emitted still belong to the
    // trace: the column's stroke is widened to hold them, keeping at most two points.
    if (pending) {
        const int first = n >= 2 && out[n - 2].x == last_column ? n - 2 : n - 1;
        row_min = std::min({row_min, out[first].y, out[n - 1].y});
        row_max = std::max({row_max, out[first].y, out[n - 1].y});
        out[first].y = row_min;
        if (first == n - 2) {
            out[n - 1].y = row_max;
        } else if (row_max != row_min) {
            out[n++] = {last_column, row_max};
            if (marks)
                draw_x_mark(state, last_column, row_max, colour);
        }
    }
    return n;
}

// The natural spline needs ascending abscissae that reach the last query.
bool spline_covers(const double* px, int count, double last_query)
{
    for (int i = 1; i < count; ++i) {
        if (!(px[i] > px[i - 1]))
            return false;
    }
    return last_query <= px[count - 1];
}

// The interpolated mode: one output sample per column of the span. Returns the number of
// points written, or -1 when the arena runs out.
int interpolate_columns(PLOT_STATE* state, AXIS_TRANSFORM x_transform, AXIS_TRANSFORM y_transform,
                        const double* x, const double* y, int count, int span, bool marks, gfx::Argb colour,
                        ARENA& arena, gfx::Point* out)
{
    double* px = frame_array<double>(arena, count);
    double* py = frame_array<double>(arena, count);
    double* xs = frame_array<double>(arena, span);
    double* ys = frame_array<double>(arena, span);
    if (!px || !py || !xs || !ys)
        return -1;
    for (int i = 0; i < count; ++i) {
        px[i] = through(x_transform, x[i]);
        py[i] = through(y_transform, y[i]);
        if (marks)
            draw_x_mark(state, round_to_i32(px[i]), round_to_i32(py[i]), colour);
    }
    for (int k = 0; k < span; ++k)
        xs[k] = px[0] + k;
    bool interpolated = false;
    if (debug_overlay && spline_covers(px, count, xs[span - 1]))
        interpolated = spline_resample(px, py, count, xs, ys, span);
    if (!interpolated && !interpolate_rows(px, py, count, xs, ys, span, arena))
        return -1;
    xs[span - 1] = px[count - 1];
    ys[span - 1] = py[count - 1];
    int n = 0;
    for (int k = 0; k < span; ++k) {
        const gfx::Point p{round_to_i32(xs[k]), round_to_i32(ys[k])};
        if (n == 0 || !(p == out[n - 1]))
            out[n++] = p;
    }
    return n;
}

}  // namespace

void fill_polyline_columns(const gfx::Point* points, int count, double* columns)
{
    if (!columns || count < 1)
        return;
    for (int i = 1; i < count; ++i) {
        const int s = points[i - 1].x;
        const int e = points[i].x;
        if (e <= s)
            continue;
        const double u = points[i - 1].y;
        const double step = (points[i].y - u) / (e - s);
        double row = u;
        for (int j = s; j <= e; ++j, row += step)
            store_column(columns, j, row);
    }
    store_column(columns, points[count - 1].x + 1, points[count - 1].y);
}

float trace_pen_width(unsigned style)
{
    if (style & STYLE_HEAVY)
        return 1.8f;
    if (style & STYLE_MEDIUM)
        return 1.3f;
    return 1.0f;
}

void draw_x_mark(PLOT_STATE*, int x, int y, gfx::Argb colour)
{
    const gfx::Pen pen{colour, 1.0f};
    pane_draw_line_pen(*graph_pane, x - 5, y - 5, x + 5, y + 5, pen);
    pane_draw_line_pen(*graph_pane, x + 5, y - 5, x - 5, y + 5, pen);
}

void draw_trace_polyline(PLOT_STATE* state, float width, unsigned style, gfx::Argb colour, AXIS_TRANSFORM x_transform,
                         AXIS_TRANSFORM y_transform, const double* x, const double* y, int count, double* columns,
                         ARENA& arena)
{
    if (count < 1)
        return;
    const gfx::Pen pen = trace_pen(width, style, colour);
    const bool marks = style & STYLE_MARK_POINTS;
    const int first = round_to_i32(through(x_transform, x[0]));
    const int last = round_to_i32(through(x_transform, x[count - 1]));
    const int64_t span = int64_t{last} - first;
    if (span > MAX_POLYLINE_POINTS || count > MAX_POLYLINE_POINTS || span < 0)
        return;

    if (span == 0) {
        const int row = round_to_i32(through(y_transform, y[0]));
        pane_draw_line_pen(*graph_pane, first, row, last, round_to_i32(through(y_transform, y[count - 1])), pen);
        store_column(columns, first, row);
        if (marks)
            draw_x_mark(state, first, row, colour);
        return;
    }

    const int capacity = static_cast<int>(span > count ? span : count) + 1;
    gfx::Point* points = frame_array<gfx::Point>(arena, capacity);
    if (!points)
        return;
    int n;
    if (style & STYLE_INTERPOLATE) {
        n = interpolate_columns(state, x_transform, y_transform, x, y, count, static_cast<int>(span), marks, colour,
                                arena, points);
        if (n < 0)
            return;
    } else {
        n = reduce_to_columns(state, x_transform, y_transform, x, y, count, marks, colour, points);
    }
    pane_draw_polyline_pen(*graph_pane, points, static_cast<size_t>(n), pen);
    fill_polyline_columns(points, n, columns);
}

void draw_plot_traces(PLOT_STATE* state, unsigned style, gfx::Argb colour, AXIS_TRANSFORM x_transform,
                      AXIS_TRANSFORM y_transform, const double* x, const double* y, int count, double* columns,
                      ARENA& arena)
{
    draw_trace_polyline(state, trace_pen_width(style), style, colour, x_transform, y_transform, x, y, count, columns,
                        arena);
}

int strictly_ascending_points(const double* px, const double* py, int n, double* qx, double* qy)
{
    int k = 0;
    for (int i = 0; i < n; ++i) {
        if (k > 0 && !(px[i] > qx[k - 1]))
            continue;
        qx[k] = px[i];
        qy[k] = py[i];
        ++k;
    }
    return k;
}

bool interpolate_rows(const double* px, const double* py, int n, const double* xs, double* ys, int m, ARENA& arena)
{
    if (n < 1 || m < 1)
        return true;
    // The distinct abscissae: a point at the column of the one before it adds no interval.
    double* qx = frame_array<double>(arena, n);
    double* qy = frame_array<double>(arena, n);
    double* slope = frame_array<double>(arena, n);
    double* secant = frame_array<double>(arena, n);
    if (!qx || !qy || !slope || !secant)
        return false;
    const int k = strictly_ascending_points(px, py, n, qx, qy);
    if (k < 2) {
        for (int j = 0; j < m; ++j)
            ys[j] = py[0];
        return true;
    }
    for (int i = 0; i + 1 < k; ++i)
        secant[i] = (qy[i + 1] - qy[i]) / (qx[i + 1] - qx[i]);
    if (k == 2) {
        slope[0] = slope[1] = secant[0];
    } else {
        for (int i = 1; i + 1 < k; ++i) {
            const double d0 = qx[i] - qx[i - 1];
            const double d1 = qx[i + 1] - qx[i];
            slope[i] = (d1 * secant[i - 1] + d0 * secant[i]) / (d0 + d1);
        }
        slope[0] = 2 * secant[0] - slope[1];
        slope[k - 1] = 2 * secant[k - 2] - slope[k - 2];
    }
    int i = 0;
    for (int j = 0; j < m; ++j) {
        const double q = xs[j];
        while (i + 2 < k && q > qx[i + 1])
            ++i;
        const double a = (slope[i + 1] - secant[i]) * (q - qx[i + 1]);
        const double b = (slope[i] - secant[i]) * (q - qx[i]);
        const double ab = a * b;
        double w;
        if (ab > 1e-20)
            w = 1 / (a + b);
        else if (ab >= -1e-20)
            w = 0;
        else
            w = (2 * q - qx[i] - qx[i + 1]) / ((b - a) * (qx[i + 1] - qx[i]));
        ys[j] = qy[i] + secant[i] * (q - qx[i]) + w * ab;
    }
    return true;
}
