// The noise group of a plot's render block (one for PM, one for AM) and the arithmetic over it:
// the visible points of all stages put onto a 10,000-point logarithmic offset grid, running
// averages with spurs bridged, integration to SSB carrier/noise, RMS phase, residual FM and
// jitter, display smoothing and spot values. The renderer owns the groups and calls these once
// per frame under the slot's lock.
#pragma once

#include "model/spur_tables.h"

#include <cstdint>

class ARENA;

inline constexpr int NOISE_IBUFF_SIZE = 10000;

// Grid index of an offset: round((log10 f + 4) / 12 x 9999).
double noise_grid_position(double offset);
// Offset of grid index k as the integration and the axes take it: 10^(12 k / 10000 - 4).
double noise_grid_offset(int k);

// One spur of the group's list, copied from the slot's spur table.
struct NOISE_SPUR {
  double offset;         // signed: negative = suppressed or beyond the spectrum
  double abs_offset;
  bool suppressed;
  double level;          // dBc
  double lower_width;    // Hz
  double upper_width;
  double lower_noise;    // dBc/Hz
  double upper_noise;
  double noise_level;    // mean of the levels either side, set while the stages are averaged
  char name[SPUR_LABEL_SIZE];
};

// The integrated figures, in the order of the integrated arrays after the offset.
enum INTEGRATED_KIND {
  INT_SSB_DB,       // SSB carrier/noise, dB
  INT_RMS_RAD,      // RMS phase, radians
  INT_RMS_DEG,      // RMS phase, degrees
  INT_RESIDUAL_FM,  // Hz
  INT_JITTER,       // RMS time jitter, s
  N_INTEGRATED
};

struct NOISE_GROUP {
  // The concatenated visible points of all stages (frame arena arrays).
  const double* point_offset;
  const double* point_value;      // dB, gain added
  const uint32_t* point_color;
  int n_points;

  double grid[NOISE_IBUFF_SIZE];  // dB; DBL_MAX = empty
  uint32_t grid_color[NOISE_IBUFF_SIZE];

  // Integrated arrays over the grid: entry c integrates from its interval up to the upper end of
  // the range. Valid from int_lo to int_hi (-1 when none).
  double int_offset[NOISE_IBUFF_SIZE];
  double integrated[N_INTEGRATED][NOISE_IBUFF_SIZE];
  double int_min[N_INTEGRATED];
  double int_max[N_INTEGRATED];
  int int_lo;
  int int_hi;
  bool int_valid;   // more than one interval was integrated

  bool present;
  bool averaged;
  double gain;      // additional gain in dB

  NOISE_SPUR spurs[MAX_PAM_SPUR_ENTRIES];
  int n_spurs;

  double floor_offset[MAX_PAM_FLOOR_ENTRIES];
  double floor_level[MAX_PAM_FLOOR_ENTRIES];
  int n_floor_entries;
  bool floor_negated;

  double running_average;
  bool average_started;
};

// What the arithmetic reads from the settings and the keyboard for one frame.
struct NOISE_SETTINGS {
  double lower_int_offset = 300;   // INI_lower_int_offset
  double upper_int_offset = 3000;  // INI_upper_int_offset
  bool smooth = true;              // INI_smooth_PAM_noise
  bool suppress_spurs = false;     // INI_suppress_spurs
  bool show_slopes = false;        // INI_show_slopes
  int view = 'P';                  // INI_measurement
  bool ctrl_tab_held = false;
};

// What the arithmetic reads from and writes into the plot's render block.
struct NOISE_PLOT {
  bool imaginary_shown = false;     // the plot shows the imaginary part of the cross spectrum
  bool widen_narrow_spurs = false;  // instrument whose spurs narrower than 2 bins span n / 64
  bool is_calvaro = false;          // no cap of 10 bins on those widths
  double jitter_ref_freq = 0;       // F0 of the jitter figure, Hz
  bool autoscale_noise = false;
  int noise_lo_decade = 0;          // extended by the resampling when autoscaling
  int noise_hi_decade = 0;
  double figures[N_INTEGRATED] = {};   // integral over the whole range
  bool figures_valid = false;
};

// Copies the slot's spur table into the group's list. Spurs above the highest noise offset are
// kept as suppressed (negative offset); others are kept when flattened, at 0 Hz, or at least
// spur_min_hz from the carrier.
void build_spur_list(NOISE_GROUP& group, const SPUR_TABLE& table, double highest_offset,
                     double spur_min_hz);
// Copies the slot's floor table into the group's floor list.
void build_floor_list(NOISE_GROUP& group, const FLOOR_TABLE& table);

// The grid index of an offset within the integrated range; in_range (may be null) tells whether
// the offset lies inside it. With no integrated range: int_lo, in_range false.
int noise_trace_index_at(const NOISE_GROUP& group, double offset, bool* in_range);

// Puts the group's points onto the grid, interpolating linearly between points in grid cells.
void resample_noise_trace(NOISE_GROUP& group, NOISE_PLOT& plot, const NOISE_SETTINGS& settings);

// Running average and spur bridging for one visible stage of n bins: offsets and values (dB,
// without gain) are the stage's visible bins, display the gain-added copy that is drawn and
// gets the bridges. Scratch comes from the frame arena.
void average_noise_trace(const NOISE_PLOT& plot, NOISE_GROUP& group, const NOISE_SETTINGS& settings,
                         const double* offsets, const double* values, double* display, int n,
                         ARENA& arena);

// Integrates the grid between the settings' integration limits into the plot's figures and the
// group's integrated arrays.
void integrate_noise(NOISE_PLOT& plot, NOISE_GROUP& group, const NOISE_SETTINGS& settings);

// Display smoothing of the grid in linear power; fast is the single forward pass that the
// renderer asks for while a zoom rectangle is dragged.
void smooth_noise_trace(NOISE_GROUP& group, const NOISE_SETTINGS& settings, ARENA& arena, bool fast);

// Mean noise in dB over up to 3 grid cells either side of the offset; points gets the number of
// cells with a value (0, and result 0, when none).
double spot_noise_at(const NOISE_GROUP& group, double offset, int* points);
