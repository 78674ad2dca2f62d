// The number text of measurement files: every value is written as printf's "%.16E" and
// to_chars's 16-digit scientific form write it in the "C" locale, whichever way the writer takes.
#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/c_locale.h"
#include "model/vxm_format.h"

namespace {

std::string printed(double value)
{
  char text[64];
  c_snprintf(text, sizeof text, "%.16E", value);
  return text;
}

std::string converted(double value)
{
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 16);
  std::string upper(text, result.ptr);
  for (char& c : upper) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return upper;
}

// The first value whose text differs, with both texts; empty when all agree.
std::string first_difference(const std::vector<double>& values)
{
  char text[VXM_NUMBER_SIZE];
  for (double v : values) {
    const int n = vxm_format_number(v, text);
    const std::string written(text, static_cast<size_t>(n));
    if (written != text || written != printed(v) || written != converted(v)) {
      return "bits " + std::to_string(std::bit_cast<uint64_t>(v)) + ": written " + written + ", printf " +
             printed(v) + ", to_chars " + converted(v);
    }
  }
  return "";
}

double from_bits(uint64_t bits) { return std::bit_cast<double>(bits); }

TEST(VxmNumberText, EdgeValuesAreWrittenAsPrintfWritesThem)
{
  using limits = std::numeric_limits<double>;
  std::vector<double> values = {0.0, -0.0, limits::denorm_min(), -limits::denorm_min(), limits::min(),
                                std::nextafter(limits::min(), 0.0), limits::max(), -limits::max(),
                                limits::infinity(), -limits::infinity(), limits::quiet_NaN(),
                                -limits::quiet_NaN(), limits::signaling_NaN(), 1.0, 0.1, 1.0 / 3.0,
                                // rounds up to the next power of ten
                                9.99999999999999999e5, 0.99999999999999999, 9.9999999999999999e-17,
                                9.9999999999999999e16, 1e-16, 1e17, 1e22, 1e23, 5e-324, 2.2250738585072014e-308};
  // Every power of ten of a double and the values beside it.
  for (int e = -323; e <= 308; ++e) {
    const double p = std::pow(10.0, e);
    for (double v : {p, std::nextafter(p, 0.0), std::nextafter(p, limits::infinity())}) {
      values.push_back(v);
      values.push_back(-v);
    }
  }
  // Halfway cases at the 17th digit, rounded to even: an odd 53-bit significand over 4 has 16
  // digits before the point and .25 or .75 after it; over 2 and 8 they are exact or below half.
  std::mt19937_64 rng(7);
  std::uniform_int_distribution<uint64_t> significand(uint64_t{1} << 52, (uint64_t{1} << 53) - 1);
  for (int i = 0; i < 20000; ++i) {
    const double m = static_cast<double>(significand(rng) | 1);
    for (double d : {2.0, 4.0, 8.0}) {
      values.push_back(m / d);
    }
  }
  EXPECT_EQ(first_difference(values), "");
}

TEST(VxmNumberText, RandomValuesAreWrittenAsPrintfWritesThem)
{
  std::mt19937_64 rng(20261215);
  std::vector<double> values;
  // Any bit pattern: every exponent, subnormals, infinities and NaNs among them.
  for (int i = 0; i < 300000; ++i) {
    values.push_back(from_bits(rng()));
  }
  // The values measurement files hold: seconds of phase, offsets in Hz, levels in dB.
  std::uniform_int_distribution<int> exponent(-70, 70);
  std::uniform_int_distribution<uint64_t> fraction(0, (uint64_t{1} << 52) - 1);
  for (int i = 0; i < 300000; ++i) {
    const uint64_t sign = static_cast<uint64_t>(i & 1) << 63;
    values.push_back(from_bits(sign | static_cast<uint64_t>(1023 + exponent(rng)) << 52 | fraction(rng)));
  }
  EXPECT_EQ(first_difference(values), "");
}

}  // namespace
