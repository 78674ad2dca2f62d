#include "platform/dsp/display_estimate.h"

#include <algorithm>
#include <charconv>
#include <cmath>

double MHz_display_estimate(double frequency, int digits, char* text, int text_size) {
  digits = std::clamp(digits, -15, 15);
  double scale = std::pow(10.0, digits);
  double rounded = std::round(frequency * scale) / scale;
  if (text != nullptr && text_size > 0) {
    auto r = std::to_chars(text, text + text_size - 1, rounded, std::chars_format::fixed, std::max(digits, 0));
    *(r.ec == std::errc() ? r.ptr : text) = '\0';
  }
  return rounded;
}
