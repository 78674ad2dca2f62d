#include "model/aux_traces.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "core/double_format.h"
#include "core/number_helpers.h"
#include "core/reporting.h"
#include "model/nearest_index.h"

AUX_TRACE* hovered_aux_trace = nullptr;
AUX_TRACE* dragged_aux_trace = nullptr;

namespace {

// The smoothing factors the wheel steps through.
constexpr double alpha_steps[] = {
    0.0001, 0.0003, 0.0005, 0.0007, 0.001, 0.0015, 0.002, 0.0025, 0.003, 0.004, 0.005, 0.006, 0.007,
    0.008,  0.009,  0.01,   0.015,  0.02,  0.025,  0.03,  0.04,   0.05,  0.06,  0.07,  0.08,  0.09,
    0.1,    0.15,   0.2,    0.25,   0.3,   0.4,    0.5,   0.6,    0.7,   0.8,   0.9,   1.0,
};
constexpr int ALPHA_STEPS = static_cast<int>(std::size(alpha_steps));

constexpr double TINY = 1e-20;

}  // namespace

const char* safe_value_format(const char* format)
{
  return format != nullptr && is_one_double_format(format, "feEgG", DOUBLE_SIGNIFICANT_DIGITS) ? format : "%g";
}

void AUX_TRACE::append(double t, double v)
{
  y_last = v;
  y_min = std::min(y_min, v);
  y_max = std::max(y_max, v);
  x.push_back(t);
  y.push_back(v);
}

double AUX_TRACE::value_at(double t, bool* in_range) const
{
  if (x.empty()) {
    if (in_range != nullptr) *in_range = false;
    return 0;
  }
  const int last = points() - 1;
  if (in_range != nullptr) *in_range = x[0] <= t && t <= x[last];
  int index;
  if (t <= x[0] + 1e-30)
    index = 0;
  else if (t >= x[last] - 1e-30)
    index = last;
  else
    index = nearest_index(x.data(), 0, last, t);
  return y[index];
}

int AUX_TRACE::prepare_points(double t0, double p0, double t1, double p1, double divisions, double* out_t,
                              double* out_p, int first, int last)
{
  half_divisions = divisions / 2;
  top = center + half_divisions * span_per_div;
  bottom = center - half_divisions * span_per_div;
  range = top - bottom;
  // A span too small, or not finite (from a damaged file), maps nothing.
  if (!(std::fabs(range) >= TINY) || !std::isfinite(range)) return 0;
  pixels_per_unit = (p1 - p0) / range;
  pixel_offset = p0 - pixels_per_unit * bottom;
  if (x.empty()) return 0;

  last = std::min(last, points() - 1);
  first = std::max(first, 0);
  const auto after = [this, first, last](double t) {
    return static_cast<int>(std::upper_bound(x.begin() + first, x.begin() + last + 1, t) - x.begin());
  };
  const int s = std::max(after(t0) - 1, 0);
  const int e = std::clamp(after(t1), 0, last);
  if (e < s) return 0;
  const auto mapped = [this](int i) { return y[i] * pixels_per_unit + pixel_offset; };
  const int n = e - s + 1;
  for (int i = 0; i < n; ++i) out_t[i] = x[s + i];
  if (alpha < 0.9999) {
    double a = mapped(s);
    out_p[0] = a / 2;
    for (int i = s + 1; i <= e; ++i) {
      a = alpha * mapped(i) + one_minus_alpha * a;
      out_p[i - s] = a / 2;
    }
    double b = mapped(e);
    out_p[n - 1] += b / 2;
    for (int i = e - 1; i >= s; --i) {
      b = alpha * mapped(i) + one_minus_alpha * b;
      out_p[i - s] += b / 2;
    }
  } else {
    for (int i = 0; i < n; ++i) out_p[i] = mapped(s + i);
  }
  return n;
}

double AUX_TRACE::value_at_pixel(double row, const AUX_PIXEL_SCALE& scale) const
{
  if (!(std::fabs(pixels_per_unit) >= TINY) || !(scale.pane_height > 0)) return 0;
  const double axis_value = scale.y_top - row / scale.pane_height * (scale.y_top - scale.y_bottom);
  return (axis_value - pixel_offset) / pixels_per_unit;
}

void AUX_TRACE::start_drag(double row)
{
  drag_start_y = row;
  drag_start_center = center;
}

void AUX_TRACE::drag_center(double row, const AUX_PIXEL_SCALE& scale)
{
  center = drag_start_center - (value_at_pixel(row, scale) - value_at_pixel(drag_start_y, scale));
}

void AUX_TRACE::step_alpha_or_span(int direction, bool with_alpha)
{
  if (!with_alpha) {
    span_per_div *= direction > 0 ? 0.95 : 1.05;
    return;
  }
  // A factor beyond either end of the table stays.
  if (direction > 0 && alpha > alpha_steps[0]) {
    for (int i = 1; i < ALPHA_STEPS; ++i) {
      if (alpha_steps[i] >= alpha) {
        alpha = alpha_steps[i - 1];
        break;
      }
    }
  } else if (direction <= 0 && alpha < alpha_steps[ALPHA_STEPS - 1]) {
    for (int i = ALPHA_STEPS - 2; i >= 0; --i) {
      if (alpha_steps[i] <= alpha) {
        alpha = alpha_steps[i + 1];
        break;
      }
    }
  }
  one_minus_alpha = 1 - alpha;
  VX_status_printf("Alpha = %lG", alpha);
}

AUX_TRACE* AUX_TRACE_TABLE::alloc(const char* name, const char* format, const char* unit, int flags, double center,
                                  double span_per_div, double alpha, double interval)
{
  if (count() >= MAX_AUX_TRACES || find(name) != nullptr) {
    return nullptr;
  }
  AUX_TRACE* trace = add(name);
  if (trace == nullptr) {
    return nullptr;
  }
  VX_debug_printf("\33[01m\33[35m   Allocating aux trace %s\33[01m\33[0m", name);
  char cut[AUX_TEXT_SIZE];
  std::snprintf(cut, sizeof(cut), "%s", format);
  std::snprintf(trace->format, sizeof(trace->format), "%s", safe_value_format(cut));
  std::snprintf(trace->unit, sizeof(trace->unit), "%s", unit);
  trace->flags = flags;
  trace->center = center;
  trace->span_per_div = span_per_div;
  trace->alpha = alpha;
  trace->one_minus_alpha = 1 - alpha;
  trace->interval = interval;
  return trace;
}

void AUX_TRACE_TABLE::clear()
{
  if (count() == 0) return;
  for (AUX_TRACE* trace = first(); trace != nullptr; trace = next(trace)) {
    if (trace->name != nullptr && trace->name[0] != '\0') VX_debug_printf("   Clearing aux trace %s\n", trace->name);
  }
  hovered_aux_trace = nullptr;
  dragged_aux_trace = nullptr;
  HASHLIST<AUX_TRACE, 31>::clear();
}
