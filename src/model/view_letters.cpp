#include "model/view_letters.h"

namespace {

struct VIEW_LETTER {
  char letter;
  int flag;
  int family;
  int x_axis;
  int y_axis;
};

constexpr VIEW_LETTER view_letters[] = {
    {'a', 0x8, FAMILY_DEVIATION, AXIS_LOG, AXIS_LOG},
    {'m', 0x10, FAMILY_DEVIATION, AXIS_LOG, AXIS_LOG},
    {'h', 0x40, FAMILY_DEVIATION, AXIS_LOG, AXIS_LOG},
    {'t', 0x20, FAMILY_DEVIATION, AXIS_LOG, AXIS_LOG},
    {'M', 0x80, FAMILY_DEVIATION, AXIS_LOG, AXIS_LOG},
    {'x', 0x8, FAMILY_DEVIATION, AXIS_LOG, AXIS_LOG},
    {'p', 0x2, FAMILY_PHASE_FREQUENCY, AXIS_LINEAR, AXIS_LINEAR},
    {'w', 0x4, FAMILY_PHASE_FREQUENCY, AXIS_LINEAR, AXIS_LINEAR},
    {'f', 0x1, FAMILY_PHASE_FREQUENCY, AXIS_LINEAR, AXIS_LINEAR},
    {'F', 0x10000, FAMILY_SPECTRUM, AXIS_LINEAR, AXIS_LINEAR},
    {'P', 0x40000, FAMILY_PHASE_NOISE, AXIS_LOG, AXIS_LINEAR},
    {'A', 0x20000, FAMILY_AM_NOISE, AXIS_LOG, AXIS_LINEAR},
};

// The letter's properties; an unknown letter has all of them 0.
const VIEW_LETTER& properties(int letter)
{
  static constexpr VIEW_LETTER unknown{};
  for (const VIEW_LETTER& v : view_letters) {
    if (v.letter == letter) {
      return v;
    }
  }
  return unknown;
}

}  // namespace

int measurement_flag(int letter) { return properties(letter).flag; }

int measurement_family(int letter) { return properties(letter).family; }

int measurement_x_axis(int letter) { return properties(letter).x_axis; }

int measurement_y_axis(int letter) { return properties(letter).y_axis; }

bool is_noise_view(int letter) { return letter == 'P' || letter == 'A'; }
