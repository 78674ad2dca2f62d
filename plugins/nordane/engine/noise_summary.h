// The two summaries of a noise spectrum that the host shows beside it: floor points (a few per
// segment from the quadrature level of the averaged cross spectrum) and spurs (discrete lines
// found in the composite trace of all segments).
#pragma once

#include <string>
#include <vector>

inline constexpr int SPUR_LIST_CAPACITY = 300;
inline constexpr double FLOOR_MARGIN_DB = 6.0;

struct SPUR {
    int peak = 0;                  // composite bin
    double level = 0;              // dBc: trace at the peak plus its noise-bandwidth correction
    double offset = 0;             // Hz
    int upper_bins = 0, lower_bins = 0;
    double upper_width = 0, lower_width = 0;   // Hz
    double upper_foot = 0, lower_foot = 0;     // dBc/Hz
};

struct SPUR_SEARCH {
    double smoothing = 0.9;
    double threshold_db = 0;
    int window_divisor = 5;
    int min_window = 100;
    double window_overlap = 0.5;
};

// Appends the spurs of the n-bin trace (levels, offsets, bandwidth corrections) to the list
// (at most SPUR_LIST_CAPACITY, each peak once), sorted by peak bin. work holds at least n values.
void find_spurs(std::vector<SPUR>& list, const double* levels, const double* offsets, const double* correction,
                int n, const SPUR_SEARCH& search, double* work);

// A spur's offset rounded for its label: to 5 significant digits of millihertz, at most to 10 Hz.
double spur_label_offset(double offset);

// Appends one segment's floor points (four, five for segment 0) from its visible floor column
// [first, first + bins) to levels/offsets at *count, stopping at capacity.
void stage_floor_points(int segment, int first, int bins, const double* floor, const double* offsets,
                        double* levels, double* point_offsets, int* count, int capacity);
