// The per-plot data of a frame: what every drawn plot contributes, copied under the plot's lock
// into its render block and the frame arena, so that drawing holds no slot lock. Noise stages in
// offset order with gains applied, spur and floor lists, decade extents, the N-cornered hat, the
// linear phase or frequency trace with its selected range, per-column envelopes, and the
// frequency averaging table. Main thread only, inside render_frame.
#pragma once

#include "render/plot/plot_state.h"

class PHASE_RECORD;

// Traces longer than this are drawn only as the per-column envelope: their points are read from
// the record under its lock and never copied, so LIN.x and LIN.y stay null for them.
inline constexpr int LIN_ENVELOPE_POINTS = 100000;

// What the frame knows before the plots are prepared.
struct FRAME_VIEW {
  int view = 'a';              // INI_measurement
  int family = 0;              // measurement_family(view)
  int n_columns = 0;           // graph_pane columns
  bool shift_held = false;
  bool ctrl_tab_held = false;
};

// What the noise arithmetic reads from the settings and the keyboard this frame.
NOISE_SETTINGS frame_noise_settings(const FRAME_VIEW& fv);

// Steps for every drawn plot, in display order: block, arena arrays and lists filled under the
// plot's lock. False ends the frame (arena exhausted, render buffers not grown).
bool prepare_drawn_plots(PLOT_STATE* ps, ARENA& arena, const FRAME_VIEW& fv);
// The same for one plot; the caller holds nothing.
bool prepare_plot(PLOT_STATE* ps, int position, SOURCE& s, PLOT_TRACES* t, ARENA& arena, const FRAME_VIEW& fv);

// Combines the registered source pairs into per-source deviations (needs 3 or more sources and a
// pair for each two of them).
void compute_n_cornered_hat(PLOT_STATE* ps);

// After the X axis is fixed: noise grids and integrated figures, spot values, fits and per-column
// envelopes of the phase and frequency traces. False ends the frame.
bool derive_plot_values(PLOT_STATE* ps, ARENA& arena, const FRAME_VIEW& fv);

// The smallest and largest value of a long trace as drawn (scaled, shifted for zero-based
// display), the same as its points give, read from the block summaries of its record, which this
// brings up to date. The caller holds the plot's lock.
void long_trace_extremes(const PLOT_STATE* ps, PLOT_TRACES* t, const SOURCE& s, int view, double& lo, double& hi);

// Index of a time in the linear trace: 0 before the first point, n - 1 after the last,
// otherwise proportional and rounded.
int lin_index_of(const double* x, int n, double value);

// The values of a record's linear trace in view p, w or f as drawn: times, values, their count
// (f has one fewer than the record) and the factor on the values (the nominal frequency in view f
// with Y in Hz), shifted by shift for zero-based display.
struct LIN_SOURCE {
  const double* x;
  const double* y;
  int n;
  double scale;
  double shift;
};
// The source of the view, unshifted.
LIN_SOURCE lin_source(const PHASE_RECORD& r, int view, double nominal);

// Points of the plot's linear trace in the view.
int lin_source_points(const SOURCE& s, int view);

// The frequency averaging table of view f over the selected range sx0 .. sx1.
void build_freq_average_table(PLOT_TRACES* t, const PHASE_RECORD& record);

// floor(log10(value)), or fallback for a value that is zero, negative or not finite.
int decade_floor(double value, int fallback);
