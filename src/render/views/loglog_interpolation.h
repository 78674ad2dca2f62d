// Values between the points of deviation tables, read on log-log axes by the tables and
// cursors drawn on the graph.
#pragma once

#include <cfloat>

// The result of loglog_interpolate where no value can be formed.
inline constexpr double NO_TABLE_VALUE = DBL_MAX;

// The value at x on the straight line, on log-log axes, between the two table points that
// bracket x (xs ascending, n points). x equal to the last table x (within a relative millionth)
// gives the last y. NO_TABLE_VALUE for fewer than two points, x outside the table, an x or y
// below 1e-20 at either end of the interval, and, with the xDEV clipping setting on and a
// positive noise bandwidth, an interval that starts below 0.49 / bandwidth (taus too short for
// the measurement's bandwidth).
double loglog_interpolate(const double* xs, const double* ys, int n, double x, double bandwidth);
