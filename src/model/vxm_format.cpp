#include "model/vxm_format.h"

#include <array>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/c_locale.h"

namespace {

using U128 = unsigned __int128;

// The largest power of five whose product with any 53-bit significand fits 128 bits.
constexpr int MAX_EXACT_POWER = 32;
constexpr auto POWERS_OF_FIVE = [] {
  std::array<U128, MAX_EXACT_POWER + 1> powers{};
  powers[0] = 1;
  for (int i = 1; i <= MAX_EXACT_POWER; ++i) {
    powers[i] = powers[i - 1] * 5;
  }
  return powers;
}();

constexpr uint64_t TEN_TO_8 = 100'000'000;
constexpr uint64_t TEN_TO_16 = TEN_TO_8 * TEN_TO_8;
constexpr uint64_t TEN_TO_17 = 10 * TEN_TO_16;

// "00" to "99", one after another.
constexpr auto DIGIT_PAIRS = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

char* write_pair(unsigned n, char* out)
{
  std::memcpy(out, &DIGIT_PAIRS[2 * n], 2);
  return out + 2;
}

char* write_eight_digits(uint32_t n, char* out)
{
  const uint32_t high = n / 10000;
  const uint32_t low = n % 10000;
  out = write_pair(high / 100, out);
  out = write_pair(high % 100, out);
  out = write_pair(low / 100, out);
  return write_pair(low % 100, out);
}

// The value significand * 2^exponent2 (a normal number's significand, 2^52 to 2^53) to 17
// significant digits, rounded half to even as printf rounds, and its decimal exponent: worked out
// exactly in 128-bit integers. False for values that would need a power of ten beyond them, or
// whose 17th digit stands left of the binary point (below about 1e-16 and from about 2e15 up).
bool seventeen_digits(uint64_t significand, int exponent2, uint64_t& digits, int& exponent10)
{
  // Nearly always 10^k <= value < 10^(k + 2): the whole part of value * 10^(16 - k) has 17 digits,
  // or 18 of which the last is dropped.
  int power = 16 - (((exponent2 + 52) * 78913) >> 18);
  for (int pass = 0; pass < 2 && power >= 0 && power <= MAX_EXACT_POWER; ++pass) {
    // value * 10^power = significand * 5^power / 2^shift = whole + rest / 2^shift
    const U128 product = significand * POWERS_OF_FIVE[power];
    const int shift = -(power + exponent2);
    if (shift <= 0 || shift >= 128) {
      return false;
    }
    const U128 whole_wide = product >> shift;
    if (whole_wide >= 10 * TEN_TO_17) {
      return false;
    }
    const auto whole = static_cast<uint64_t>(whole_wide);
    if (whole < TEN_TO_16) {
      ++power;
      continue;
    }
    const U128 rest = product & ((U128(1) << shift) - 1);
    const U128 half = U128(1) << (shift - 1);
    // Worked out both ways and chosen, as the value decides at random which one holds.
    const bool eighteen = whole >= TEN_TO_17;
    const uint64_t tenth = whole / 10;
    const uint64_t dropped = whole - tenth * 10;
    const uint64_t kept = eighteen ? tenth : whole;
    const bool odd = (kept & 1) != 0;
    const bool round_up = eighteen ? dropped > 5 || (dropped == 5 && (rest != 0 || odd))
                                   : rest > half || (rest == half && odd);
    digits = kept + (round_up ? 1 : 0);
    exponent10 = 16 - power + (eighteen ? 1 : 0);
    if (digits == TEN_TO_17) {
      digits = TEN_TO_16;
      ++exponent10;
    }
    return true;
  }
  return false;
}

// Every value the 128-bit form does not take, infinities and NaNs among them: to_chars with a
// precision writes what printf's "%.16e" writes, whatever the locale.
int format_any_number(double value, char* out)
{
  const auto result = std::to_chars(out, out + VXM_NUMBER_SIZE - 1, value, std::chars_format::scientific, 16);
  const int n = static_cast<int>(result.ptr - out);
  for (int i = 0; i < n; ++i) {
    out[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[i])));
  }
  out[n] = '\0';
  return n;
}

}  // namespace

int vxm_format_number(double value, char* out)
{
  const auto bits = std::bit_cast<uint64_t>(value);
  const int biased_exponent = static_cast<int>((bits >> 52) & 0x7FF);
  const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  uint64_t digits = 0;
  int exponent10 = 0;
  const bool zero = biased_exponent == 0 && fraction == 0;
  if (!zero && (biased_exponent == 0 || biased_exponent == 0x7FF ||
                !seventeen_digits(fraction | uint64_t{1} << 52, biased_exponent - 1075, digits, exponent10))) {
    return format_any_number(value, out);
  }
  // The sign costs no branch: phase values change their sign at random.
  out[0] = '-';
  char* p = out + (bits >> 63);
  const auto high = static_cast<uint32_t>(digits / TEN_TO_8);
  const auto low = static_cast<uint32_t>(digits % TEN_TO_8);
  *p++ = static_cast<char>('0' + high / TEN_TO_8);
  *p++ = '.';
  p = write_eight_digits(static_cast<uint32_t>(high % TEN_TO_8), p);
  p = write_eight_digits(low, p);
  *p++ = 'E';
  *p++ = exponent10 < 0 ? '-' : '+';
  unsigned magnitude = static_cast<unsigned>(exponent10 < 0 ? -exponent10 : exponent10);
  if (magnitude >= 100) {
    *p++ = static_cast<char>('0' + magnitude / 100);
    magnitude %= 100;
  }
  p = write_pair(magnitude, p);
  *p = '\0';
  return static_cast<int>(p - out);
}

bool vxm_write_numbers(EXPORT_FILE& file, const double* values, int count, const char* indent)
{
  char* line = file.room(VXM_NUMBER_SIZE * 8 + 8);
  if (line == nullptr) {
    return false;
  }
  int n = 0;
  for (const char* p = indent; *p != '\0' && n < 8; ++p) {
    line[n++] = *p;
  }
  for (int i = 0; i < count && i < 8; ++i) {
    if (i > 0) {
      line[n++] = ' ';
    }
    n += vxm_format_number(values[i], line + n);
  }
  line[n++] = '\n';
  file.keep(static_cast<size_t>(n));
  return true;
}

bool vxm_read_number(const char** text, double* value)
{
  // The common form goes through from_chars (correctly rounded, no locale and fast); everything
  // it does not take whole (a '+' sign, out-of-range values, the "1.#INF" forms) through
  // c_strtod.
  const char* start = *text;
  while (std::isspace(static_cast<unsigned char>(*start))) {
    ++start;
  }
  if (*start != '+') {
    double v = 0;
    const auto [end, error] = std::from_chars(start, start + std::strlen(start), v);
    if (error == std::errc() && *end != '#') {
      *text = end;
      *value = v;
      return true;
    }
  }
  char* end = nullptr;
  const double v = c_strtod(start, &end);
  if (end == start) {
    return false;
  }
  *text = end;
  *value = v;
  return true;
}
