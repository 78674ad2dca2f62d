#include "model/vxm_format.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

#include "core/c_locale.h"

int vxm_format_number(double value, char* out)
{
  // to_chars with a precision writes what printf's "%.16e" writes, whatever the locale.
  const auto result = std::to_chars(out, out + VXM_NUMBER_SIZE - 1, value, std::chars_format::scientific, 16);
  const int n = static_cast<int>(result.ptr - out);
  for (int i = 0; i < n; ++i) {
    out[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[i])));
  }
  out[n] = '\0';
  return n;
}

void vxm_write_numbers(FILE* file, const double* values, int count, const char* indent)
{
  char line[VXM_NUMBER_SIZE * 8 + 8];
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
  std::fwrite(line, 1, static_cast<size_t>(n), file);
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
