#include "model/aux_traces.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/reporting.h"

void AUX_TRACE::append(double t, double v)
{
  y_last = v;
  y_min = std::min(y_min, v);
  y_max = std::max(y_max, v);
  x.push_back(t);
  y.push_back(v);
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
  VX_debug_printf("   Allocating aux trace %s\n", name);
  std::snprintf(trace->format, sizeof(trace->format), "%s", format);
  std::snprintf(trace->unit, sizeof(trace->unit), "%s", unit);
  trace->flags = flags;
  trace->center = center;
  trace->span_per_div = span_per_div;
  trace->alpha = alpha;
  trace->one_minus_alpha = 1 - alpha;
  trace->interval = interval;
  return trace;
}

const char* safe_value_format(const char* format)
{
  if (format == nullptr) {
    return "%g";
  }
  int conversions = 0;
  for (const char* p = format; *p != '\0'; p++) {
    if (*p != '%') {
      continue;
    }
    p++;
    if (*p == '%') {
      continue;
    }
    while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr) {
      p++;
    }
    while (*p >= '0' && *p <= '9') {
      p++;
    }
    if (*p == '.') {
      p++;
      while (*p >= '0' && *p <= '9') {
        p++;
      }
    }
    if (*p == 'l') {
      p++;
    }
    if (*p == '\0' || std::strchr("feEgG", *p) == nullptr) {
      return "%g";
    }
    conversions++;
  }
  return conversions == 1 ? format : "%g";
}
