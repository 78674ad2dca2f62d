// The offsets of a spectrum segment's bins. After the shift that puts 0 Hz at bin points / 2, bin j
// lies (j - points / 2) bin widths from 0 Hz, a bin width being the segment's output rate over its
// points. A segment shows the bins from its lowest offset up to its highest, none below 0 Hz. An end
// bin lying within a hundredth of a bin of its offset (not below 0 Hz), on either side, is shown and
// labelled with the offset: a table's offsets are written to a few digits and the unit's clock runs
// a little off its nominal rate, neither of which moves a bin by more. Every other bin keeps the
// frequency it was measured at, whatever the offset beyond it.
#pragma once

#include <string>
#include <vector>

// Whether the bin at 0 Hz may be shown.
enum class ZERO_BIN { SHOWN, HIDDEN };

struct BIN_AXIS {
    std::vector<double> offsets;
    int first_visible = 0;
    int last_visible = -1;

    // False when no bin above 0 Hz lies within the offsets: the segment would show nothing, a bin
    // at 0 Hz lying off every noise view.
    bool shows_bins() const
    {
        return first_visible <= last_visible && last_visible > static_cast<int>(offsets.size()) / 2;
    }
};

// Points 0 or less: no bins.
BIN_AXIS segment_bin_axis(int points, double output_hz, double lowest_hz, double highest_hz, ZERO_BIN zero);

// The refusal of a segment that shows no bin, naming it as row (its table line).
std::string no_bin_refusal(const std::string& row, int points, double output_hz, double lowest_hz,
                           double highest_hz);
