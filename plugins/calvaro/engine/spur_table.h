// Floors and spurs of a noise trace: the floor points one stage gives, the table of spurs found
// as peaks above a smooth fit of a composite trace, and the rounding of a spur's offset to the
// two significant digits it is labelled with.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int SPUR_TABLE_SIZE = 500;

struct SPUR_ENTRY {
    double level_dbc = 0;
    double offset_hz = 0;
    double lower_edge_hz = 0;
    double upper_edge_hz = 0;
    int upper_width_bins = 0;
    int lower_width_bins = 0;
    double upper_width_hz = 0;
    double lower_width_hz = 0;
    double upper_noise_db = 0;
    double lower_noise_db = 0;
    int64_t detected_us = 0;
    int hits = 0;
};

struct SPUR_TABLE {
    std::array<SPUR_ENTRY, SPUR_TABLE_SIZE> entries{};
    int count = 0;
    int peak_count = 0;
    int peak_width = 0;
};

// Finds the peaks of a trace (dB) standing above a smooth fit by the threshold (3 dB more at the
// lowest offset, none at the top), merges them into the table by exact offset and sorts it by
// offset. Only with at least 100 points and room in the table; a failed fit leaves it as it was.
void detect_spurs(SPUR_TABLE& table, const double* trace, const double* offsets, const double* normalisation, int n,
                  double threshold_db, int64_t now_us);

// The trace less a piecewise polynomial fit (pieces equal on a log axis) of its spur-free
// version; false when the fit cannot be made.
bool fit_residuals(const double* y, const double* x, int n, double* out, int degree, int pieces, double width_db);

// Removes entries last seen more than 6 s before now; now 0 empties the table.
void age_spur_table(SPUR_TABLE& table, int64_t now_us);

// A spur's offset rounded to two significant digits, in steps of at most 10 Hz (half away
// from zero).
double rounded_spur_offset(double offset_hz);

// The floor points of one stage's visible bins: at its first bin, about half a decade up, and
// (for the stage that carries the highest offsets, where the trace ends) at its last bin, each the mean of up to 32 bins around
// it (3 dB more for the I*I+Q*Q estimator). Points past the capacity are not written; *n counts
// those written.
void floor_points(bool highest_offsets, int first, int count, const double* levels, const double* offsets,
                  bool estimator_power, double* out_levels, double* out_offsets, int* n, int capacity);
