#include "core/c_locale.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <locale.h>
#include <strings.h>

namespace {

locale_t c_numeric_locale()
{
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

bool is_ascii_alnum(char c) { return is_ascii_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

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
    struct SPECIAL {
      const char* name;
      double value;
    };
    for (const SPECIAL& special : {SPECIAL{"INF", HUGE_VAL}, SPECIAL{"IND", NAN}, SPECIAL{"QNAN", NAN},
                                   SPECIAL{"SNAN", NAN}}) {
      const char* p = stop + 1;
      if (strncasecmp(p, special.name, std::strlen(special.name)) != 0) {
        continue;
      }
      value = std::copysign(special.value, value);
      while (is_ascii_alnum(*p)) {
        ++p;
      }
      // "%E" writes the form's exponent after its digits: "1.#INF000000000000E+000".
      if ((p[-1] == 'E' || p[-1] == 'e') && (*p == '+' || *p == '-') && is_ascii_digit(p[1])) {
        ++p;
        while (is_ascii_digit(*p)) {
          ++p;
        }
      }
      stop = const_cast<char*>(p);
      break;
    }
  }
  if (end != nullptr) {
    *end = stop;
  }
  return value;
}
