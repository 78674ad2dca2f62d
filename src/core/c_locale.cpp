#include "core/c_locale.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace {

locale_t c_numeric_locale()
{
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

bool starts_with(const char* text, const char* prefix)
{
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

int c_vsnprintf(char* buffer, size_t size, const char* fmt, va_list args)
{
  const locale_t previous = uselocale(c_numeric_locale());
  const int n = std::vsnprintf(buffer, size, fmt, args);
  uselocale(previous);
  return n;
}

int c_snprintf(char* buffer, size_t size, const char* fmt, ...)
{
  va_list args;
  va_start(args, fmt);
  const int n = c_vsnprintf(buffer, size, fmt, args);
  va_end(args);
  return n;
}

double c_strtod(const char* text, char** end)
{
  char* stop = nullptr;
  double value = strtod_l(text, &stop, c_numeric_locale());
  if (stop != text && *stop == '#' && stop[-1] == '.') {
    const char* special = stop + 1;
    if (starts_with(special, "INF")) {
      value = std::copysign(HUGE_VAL, value);
    } else if (starts_with(special, "IND") || starts_with(special, "QNAN") ||
               starts_with(special, "SNAN")) {
      value = std::copysign(NAN, value);
    } else {
      special = nullptr;
    }
    if (special != nullptr) {
      stop = const_cast<char*>(special);
      while ((*stop >= 'A' && *stop <= 'Z') || (*stop >= '0' && *stop <= '9')) {
        ++stop;
      }
    }
  }
  if (end != nullptr) {
    *end = stop;
  }
  return value;
}
