// The measurement view letters and what the program derives from a letter: a flag bit, the view
// family and the kind of each axis. Masks, traces and the renderer all key on these letters.
#pragma once

enum VIEW_FAMILY {
  FAMILY_NONE = 0,
  FAMILY_DEVIATION = 1,         // a m h t M, and x (cross-ADEV mask lines)
  FAMILY_PHASE_FREQUENCY = 2,   // p w f
  FAMILY_SPECTRUM = 3,          // F
  FAMILY_PHASE_NOISE = 4,       // P
  FAMILY_AM_NOISE = 5,          // A
};

enum AXIS_KIND { AXIS_UNKNOWN = 0, AXIS_LINEAR = 1, AXIS_LOG = 2 };

int measurement_flag(int letter);      // 0 for an unknown letter
int measurement_family(int letter);    // VIEW_FAMILY
int measurement_x_axis(int letter);    // AXIS_KIND
int measurement_y_axis(int letter);    // AXIS_KIND
bool is_noise_view(int letter);        // P and A
