// The measurement views: every plot is shown in one view, selected by a letter. The letter
// gives the view's flag bit (used in per-view bit masks such as the trace thickness), its
// family and the kind of each axis.
#pragma once

#include <cstdint>

enum MEASUREMENT_FAMILY : int {
    FAMILY_NONE = 0,
    FAMILY_DEVIATION = 1,        // deviation traces against tau
    FAMILY_PHASE_FREQUENCY = 2,  // phase or frequency difference against time
    FAMILY_SPECTRUM = 3,         // frequency spectrum
    FAMILY_PHASE_NOISE = 4,
    FAMILY_AM_NOISE = 5,
};

enum AXIS_KIND : int {
    AXIS_UNKNOWN = 0,
    AXIS_LINEAR = 1,
    AXIS_LOG = 2,
};

struct MEASUREMENT_VIEW {
    int letter;
    const char* menu_text;   // the Display menu entry that selects the view
    uint32_t flag;
    MEASUREMENT_FAMILY family;
    AXIS_KIND x_axis;
    AXIS_KIND y_axis;
};

inline constexpr int MEASUREMENT_VIEW_COUNT = 11;

// The eleven selectable views in menu order: a m h t M p w f F P A.
extern const MEASUREMENT_VIEW measurement_views[MEASUREMENT_VIEW_COUNT];

// The selectable view of a letter, null for any other letter (also for 'x', the cross-ADEV
// mask kind, which has the properties of 'a' but no view of its own).
const MEASUREMENT_VIEW* find_measurement_view(int letter);

// Properties of a letter; 0 for an unknown letter. 'x' answers as 'a'.
uint32_t measurement_flag(int letter);
int measurement_family(int letter);
int measurement_x_axis(int letter);
int measurement_y_axis(int letter);

// True for the two noise views, P and A.
bool is_noise_view(int letter);
