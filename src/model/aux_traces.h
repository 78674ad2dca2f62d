// Auxiliary traces of a measurement slot: slow quantities (temperature, supply voltage,
// humidity) recorded beside the phase data, each a named series of points in seconds since the
// run's start, with the settings it is drawn with.
#pragma once

#include <cfloat>
#include <vector>

#include "core/hash_list.h"

inline constexpr int MAX_AUX_TRACES = 8;
inline constexpr int AUX_TEXT_SIZE = 32;   // format and unit, terminator included
inline constexpr int AUX_HIDDEN = 0x1;     // flag: drawn grey, no curve in its column

// The format a trace value is printed with: the given one when it holds exactly one conversion
// of a double (f, e, g, E or G, with flags, width, precision and l) and otherwise only "%%",
// else "%g". Formats come from files, options and plug-ins and are never trusted.
const char* safe_value_format(const char* format);

struct AUX_TRACE : HASHLIST_NODE {
  std::vector<double> x;   // seconds since the run's start
  std::vector<double> y;
  double y_min = DBL_MAX;
  double y_max = -DBL_MAX;
  double y_last = 0;
  char format[AUX_TEXT_SIZE] = {};   // printf format of a value
  char unit[AUX_TEXT_SIZE] = {};
  int flags = 0;
  double interval = 0;   // seconds between evenly spaced points; 0 when the times are kept
  double center = 0;
  double span_per_div = 0;
  double alpha = 0;      // smoothing factor
  double one_minus_alpha = 1;

  int points() const { return static_cast<int>(y.size()); }
  void append(double t, double v);
};

// The slot's traces, looked up by name (any case), in insertion order.
class AUX_TRACE_TABLE : public HASHLIST<AUX_TRACE, 31> {
 public:
  // A new empty trace; null, changing nothing, when the table holds MAX_AUX_TRACES or a trace of
  // that name. Format and unit are cut to AUX_TEXT_SIZE - 1 characters.
  AUX_TRACE* alloc(const char* name, const char* format, const char* unit, int flags, double center,
                   double span_per_div, double alpha, double interval);
};
