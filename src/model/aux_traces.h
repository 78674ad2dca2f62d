// Auxiliary traces of a measurement slot: slow quantities (temperature, supply voltage,
// humidity) recorded beside the phase data, each a named series of points in seconds since the
// run's start, with the settings it is drawn with.
//
// A trace is drawn in the linear view's own value space: prepare_points maps its values so that
// `divisions` divisions of span_per_div around `center` fill the Y range it is given, and keeps
// that mapping for the pointer's readout and for dragging the trace's centre.
#pragma once

#include <cfloat>
#include <vector>

#include "core/hash_list.h"

inline constexpr int MAX_AUX_TRACES = 8;
inline constexpr int AUX_TEXT_SIZE = 32;   // format and unit, terminator included
inline constexpr int AUX_HIDDEN = 0x1;     // flag: drawn grey, no curve in its column

// The format a trace value is printed with: the given one when it holds exactly one conversion
// of a double (f, e, g, E or G, with flags, width, precision and l) and otherwise only "%%",
// else "%g". Width and precision are at most DOUBLE_SIGNIFICANT_DIGITS: a wider or more precise
// field shows nothing more of a value, and one of a billion digits would take minutes to print.
// Formats come from files, options and plug-ins and are never trusted.
const char* safe_value_format(const char* format);

// Where the graph shows the linear Y axis: the pane's height in pixels and the axis values at its
// top and bottom row.
struct AUX_PIXEL_SCALE {
  double pane_height;
  double y_top;
  double y_bottom;
};

struct AUX_TRACE : HASHLIST_NODE {
  std::vector<double> x;   // seconds since the run's start
  std::vector<double> y;
  double y_min = DBL_MAX;
  double y_max = -DBL_MAX;
  double y_last = 0;
  char format[AUX_TEXT_SIZE] = {};   // printf format of one value (safe_value_format)
  char unit[AUX_TEXT_SIZE] = {};
  int flags = 0;
  double interval = 0;   // seconds between evenly spaced points; 0 when the times are kept
  double center = 0;
  double span_per_div = 0;
  double alpha = 0;      // smoothing factor
  double one_minus_alpha = 1;
  // The mapping of the last drawing.
  double half_divisions = 0;
  double bottom = 0;
  double top = 0;
  double range = 0;
  double pixels_per_unit = 0;
  double pixel_offset = 0;
  // Where a drag of the trace's column began: the pointer row and the centre then.
  double drag_start_y = 0;
  double drag_start_center = 0;

  int points() const { return static_cast<int>(y.size()); }
  void append(double t, double v);
  // The value at the point nearest to time t; 0 with in_range false when empty. in_range (may
  // be null) tells whether t lies within the trace's times.
  double value_at(double t, bool* in_range) const;
  // Maps the points between times t0 and t1 (and within indices first..last) onto the Y range
  // p0 (bottom) .. p1 (top) with `divisions` divisions, smoothed forwards and backwards when
  // alpha < 0.9999. Writes times and mapped values from out_t[0], out_p[0]; returns the count
  // (0 for an empty trace or a zero span). The arrays hold points() + 1 values.
  int prepare_points(double t0, double p0, double t1, double p1, double divisions, double* out_t, double* out_p,
                     int first, int last);
  // The trace's value shown at a pixel row of the graph pane (0 at its top).
  double value_at_pixel(double row, const AUX_PIXEL_SCALE& scale) const;
  // Starts a drag of the centre at the pointer row.
  void start_drag(double row);
  // Moves the centre so the value under the drag's first row follows the pointer to `row`.
  void drag_center(double row, const AUX_PIXEL_SCALE& scale);
  // With alpha, the next smaller (direction > 0) or larger smoothing factor of the wheel's table,
  // reported on the status line; otherwise the span per division 5 % smaller or larger.
  void step_alpha_or_span(int direction, bool alpha);
};

// The trace under the pointer and the trace being dragged, set by the renderer and the graph's
// mouse handlers (main thread); clearing a table forgets both.
extern AUX_TRACE* hovered_aux_trace;
extern AUX_TRACE* dragged_aux_trace;

// The slot's traces, looked up by name (any case), in insertion order.
class AUX_TRACE_TABLE : public HASHLIST<AUX_TRACE, 31> {
 public:
  // A new empty trace; null, changing nothing, when the table holds MAX_AUX_TRACES or a trace of
  // that name. Format and unit are cut to AUX_TEXT_SIZE - 1 characters; a format that is not one
  // conversion of a double becomes "%g".
  AUX_TRACE* alloc(const char* name, const char* format, const char* unit, int flags, double center,
                   double span_per_div, double alpha, double interval);
  // Every trace back to the pool.
  void clear();
};
