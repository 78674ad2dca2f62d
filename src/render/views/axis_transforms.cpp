#include "render/views/axis_transforms.h"

#include <algorithm>
#include <cmath>

#include "render/panes.h"

const KWL_PANE* axis_pane = nullptr;
int axis_x_lo_decade = 0;
int axis_x_hi_decade = 1;
int axis_y_hi_decade = 1;
int axis_y_lo_decade = 0;
double axis_x_min = 0;
double axis_x_max = 1;
double axis_y_min = 0;
double axis_y_max = 1;
int graph_width = 0;

namespace {

// W and H: the last column and row of the pane, counted from 0. Divisions use at least 1.
double pane_w() { return axis_pane ? static_cast<double>(axis_pane->x1) - axis_pane->x0 : 0; }
double pane_h() { return axis_pane ? static_cast<double>(axis_pane->y1) - axis_pane->y0 : 0; }
double divisor(double extent) { return extent >= 1 ? extent : 1; }

double bounded_pixel(double pixel)
{
    if (std::isnan(pixel))
        return -PIXEL_LIMIT;
    return std::clamp(pixel, -PIXEL_LIMIT, PIXEL_LIMIT);
}

// log10 of a value; zero, negative values and NaN lie at minus infinity, the low end of any
// logarithmic axis.
double log_of(double value)
{
    return value > 0 ? std::log10(value) : -HUGE_VAL;
}

// The number of decades between two decade exponents, at least one in magnitude.
double decade_span(int lo, int hi)
{
    const double span = static_cast<double>(hi) - lo;
    return span != 0 ? span : 1;
}

}  // namespace

LINEAR_AXIS linear_axis(double min, double max)
{
    const double span = max - min;
    if (span != 0 && std::isfinite(span))
        return {min, span};
    double centre = 0;
    if (std::isfinite(min))
        centre = min;
    else if (std::isfinite(max))
        centre = max;
    const double widened = centre != 0 ? std::fabs(centre) * MIN_LINEAR_SPAN_FRACTION : MIN_LINEAR_SPAN;
    return {centre - widened / 2, widened};
}

double log_x_to_pixel(double value)
{
    return bounded_pixel(pane_w() * (log_of(value) - axis_x_lo_decade) /
                             decade_span(axis_x_lo_decade, axis_x_hi_decade) +
                         0.5);
}

double log_y_to_pixel(double value)
{
    return bounded_pixel(pane_h() * (axis_y_hi_decade - log_of(value)) /
                             decade_span(axis_y_lo_decade, axis_y_hi_decade) +
                         0.5);
}

double lin_x_to_pixel(double value)
{
    const LINEAR_AXIS axis = linear_axis(axis_x_min, axis_x_max);
    return bounded_pixel((value - axis.start) / axis.span * pane_w() + 0.5);
}

double lin_y_to_pixel(double value)
{
    const LINEAR_AXIS axis = linear_axis(axis_y_min, axis_y_max);
    const double h = pane_h();
    return bounded_pixel(h - (value - axis.start) / axis.span * h + 0.5);
}

double pixel_to_lin_x(double column)
{
    const LINEAR_AXIS axis = linear_axis(axis_x_min, axis_x_max);
    return column / divisor(pane_w()) * axis.span + axis.start;
}

double pixel_to_lin_y(double row)
{
    const LINEAR_AXIS axis = linear_axis(axis_y_min, axis_y_max);
    return axis.start + axis.span - row / divisor(pane_h()) * axis.span;
}

double pixel_to_log_x_raw(double column)
{
    return std::pow(10.0, axis_x_lo_decade + column / divisor(pane_w()) *
                                                 decade_span(axis_x_lo_decade, axis_x_hi_decade));
}

double pixel_to_log_y(double row)
{
    return std::pow(10.0, axis_y_hi_decade - row / divisor(pane_h()) *
                                                 decade_span(axis_y_lo_decade, axis_y_hi_decade));
}

double pixel_to_log_x(double column)
{
    if (column > graph_width - 1)
        column = graph_width - 1;
    if (column < 0)
        column = 0;
    return pixel_to_log_x_raw(column);
}
