// One display trace of a slot on the log-frequency grid: filled by the renderer while it draws,
// read by scripts and text exports.
#pragma once

inline constexpr int DISPLAY_TRACE_POINTS = 2560;
inline constexpr int DISPLAY_TRACE_MARKERS = 10;

struct DISPLAY_TRACE {
  double offset[DISPLAY_TRACE_POINTS];
  double value[DISPLAY_TRACE_POINTS];   // DBL_MAX where there is no value
  int count;
  double marker_offset[DISPLAY_TRACE_MARKERS];
  double marker_value[DISPLAY_TRACE_MARKERS];
  int n_markers;
};

// The nine traces of a slot, in this order.
enum DISPLAY_TRACE_KIND {
  TRACE_PM_NOISE,
  TRACE_AM_NOISE,
  TRACE_PM_FLOOR,
  TRACE_AM_FLOOR,
  TRACE_SSB_CARRIER_NOISE,
  TRACE_RMS_RADIANS,
  TRACE_RMS_DEGREES,
  TRACE_RESIDUAL_FM,
  TRACE_RMS_JITTER,
  N_DISPLAY_TRACES
};

// The trace's value at an offset in Hz: a marker within 1e-4 Hz first, else the point nearest to
// the offset, looked up no further than one point spacing beyond the points that have a value.
// False (out untouched) when there is none.
bool noise_trace_value_at(const DISPLAY_TRACE* trace, double offset, double* out);
