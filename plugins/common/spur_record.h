// One kind's (PM or AM) spur table as the host hands it out to a measurement engine: the
// columns of the spurs found and their count; each label holds SPUR_LABEL_SIZE characters.
#pragma once

// Characters a spur label receives, terminator included.
inline constexpr int SPUR_LABEL_SIZE = 24;

struct SPUR_RECORD {
    double* levels = nullptr;
    double* offsets = nullptr;
    double* upper_widths = nullptr;
    double* lower_widths = nullptr;
    double* upper_noise = nullptr;
    double* lower_noise = nullptr;
    char** labels = nullptr;
    int* count = nullptr;
};
