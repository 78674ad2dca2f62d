#include "model/export_file.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <string>
#include <strings.h>

#include "core/c_locale.h"

char export_separator(const char* path)
{
  const size_t n = path != nullptr ? std::strlen(path) : 0;
  return n >= 5 && strcasecmp(path + n - 4, ".csv") == 0 ? ',' : ' ';
}

bool EXPORT_FILE::open(const char* path)
{
  ok = file.open(path);
  if (!ok) {
    report_open_for_writing_failed(path, errno);
  }
  return ok;
}

bool EXPORT_FILE::printf(const char* fmt, ...)
{
  char text[512];
  va_list args;
  va_start(args, fmt);
  va_list again;
  va_copy(again, args);
  const int n = c_vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  if (n < 0) {
    va_end(again);
    ok = false;
    return false;
  }
  if (static_cast<size_t>(n) < sizeof text) {
    va_end(again);
    return write(text, static_cast<size_t>(n));
  }
  std::string long_text(static_cast<size_t>(n) + 1, '\0');
  c_vsnprintf(long_text.data(), long_text.size(), fmt, again);
  va_end(again);
  return write(long_text.data(), static_cast<size_t>(n));
}

bool EXPORT_FILE::write(const void* data, size_t size)
{
  if (ok && size > 0) {
    ok = std::fwrite(data, 1, size, file.stream()) == size;
  }
  return ok;
}

bool EXPORT_FILE::point(double a, double b, char separator)
{
  return separator == ',' ? printf("%.16lE, %.16lE\n", a, b) : printf("%.16lE %.16lE\n", a, b);
}

bool EXPORT_FILE::commit()
{
  if (!ok) {
    file.discard();
    return false;
  }
  ok = file.commit();
  return ok;
}
