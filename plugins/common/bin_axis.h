// The offsets of a spectrum segment's bins. After the shift that puts 0 Hz at bin points / 2, bin j
// lies (j - points / 2) bin widths from 0 Hz, a bin width being the segment's output rate over its
// points. A segment shows the bins from its lowest offset up to its highest, none below 0 Hz; the
// first and the last it shows take exactly the lowest and highest offsets.
#pragma once

#include <vector>

// Whether the bin at 0 Hz may be shown.
enum class ZERO_BIN { SHOWN, HIDDEN };

struct BIN_AXIS {
    std::vector<double> offsets;
    int first_visible = 0;
    int last_visible = -1;

    // False when no bin lies within the offsets: the segment would show nothing.
    bool shows_bins() const { return first_visible <= last_visible; }
};

// Points 0 or less: no bins.
BIN_AXIS segment_bin_axis(int points, double output_hz, double lowest_hz, double highest_hz, ZERO_BIN zero);
