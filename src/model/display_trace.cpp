#include "model/display_trace.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// The index in first .. last whose value is nearest to x, the first of equal distances.
int nearest_of(const double* values, int first, int last, double x)
{
  int best = first;
  for (int i = first + 1; i <= last; ++i) {
    if (std::fabs(values[i] - x) < std::fabs(values[best] - x)) {
      best = i;
    }
  }
  return best;
}

}  // namespace

bool noise_trace_value_at(const DISPLAY_TRACE* trace, double f, double* out)
{
  const int markers = std::clamp(trace->n_markers, 0, DISPLAY_TRACE_MARKERS);
  if (markers > 0) {
    const int m = nearest_of(trace->marker_offset, 0, markers - 1, f);
    if (std::fabs(trace->marker_offset[m] - f) < 1e-4) {
      *out = trace->marker_value[m];
      return true;
    }
  }
  const int count = std::clamp(trace->count, 0, DISPLAY_TRACE_POINTS);
  if (count <= 1) {
    return false;
  }
  int first = 0;
  while (first < count && trace->value[first] == DBL_MAX) {
    ++first;
  }
  if (first == count) {
    return false;
  }
  int last = count - 1;
  while (trace->value[last] == DBL_MAX) {
    --last;
  }
  const double* x = trace->offset;
  const double below = first + 1 < count ? x[first + 1] - x[first] : 0.0;
  const double above = last >= 1 ? x[last] - x[last - 1] : 0.0;
  if (!(f >= x[first] - below && f <= x[last] + above)) {
    return false;
  }
  const int i = nearest_of(x, first, last, f);
  if (trace->value[i] == DBL_MAX) {
    return false;
  }
  *out = trace->value[i];
  return true;
}
