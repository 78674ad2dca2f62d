#include "core/kv_value.h"

#include "core/assertion.h"
#include "core/c_locale.h"

#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int PRINTF_TEXT_SIZE = 1024;  // KVAL::printf and append_printf: at most 1023 characters

bool is_blank(char c)
{
  return c == ' ' || c == '\t';
}

bool is_space(char c)
{
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// "%d" and "%" SCNd64: white space, a sign and at least one digit at the start of the text.
bool scan_int64(const char* text, int64_t* value)
{
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  *value = end != text ? v : 0;
  return end != text;
}

bool scan_int32(const char* text, int32_t* value)
{
  int64_t v = 0;
  const bool ok = scan_int64(text, &v);
  *value = static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
  return ok;
}

// "0x%X": the text begins with 0x, then a hexadecimal number (its low 32 bits).
bool scan_hex32(const char* text, uint32_t* value)
{
  *value = 0;
  if (text[0] != '0' || text[1] != 'x') {
    return false;
  }
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text + 2, &end, 16);
  if (end == text + 2) {
    return false;
  }
  *value = static_cast<uint32_t>(v);
  return true;
}

// "RGB(%d,%d,%d)" or "ARGB(%d,%d,%d,%d)": the literal head, then n numbers separated by commas.
bool scan_color_numbers(const char* text, const char* head, int n, int32_t* numbers)
{
  const size_t head_length = std::strlen(head);
  if (std::strncmp(text, head, head_length) != 0) {
    return false;
  }
  const char* p = text + head_length;
  for (int i = 0; i < n; ++i) {
    if (i > 0 && *p++ != ',') {
      return false;
    }
    char* end = nullptr;
    numbers[i] = static_cast<int32_t>(std::strtol(p, &end, 10));
    if (end == p) {
      return false;
    }
    p = end;
  }
  return true;
}

bool scan_color(const char* text, uint32_t* color)
{
  int32_t n[4] = {};
  bool ok;
  if (text[0] == 'A' || text[0] == 'a') {
    ok = scan_color_numbers(text, "ARGB(", 4, n);
  } else {
    n[0] = 255;
    ok = scan_color_numbers(text, "RGB(", 3, n + 1);
  }
  *color = ok ? (static_cast<uint32_t>(n[0] & 0xFF) << 24) | (static_cast<uint32_t>(n[1] & 0xFF) << 16) |
                  (static_cast<uint32_t>(n[2] & 0xFF) << 8) | static_cast<uint32_t>(n[3] & 0xFF)
              : 0;
  return ok;
}

// One "%lf" conversion at the start of the text.
bool scan_double(const char* text, double* value)
{
  char* end = nullptr;
  const double v = c_strtod(text, &end);
  *value = end != text ? v : 0.0;
  return end != text;
}

char* copy_text(const char* text)
{
  const size_t size = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(std::malloc(size));
  if (copy != nullptr) {
    std::memcpy(copy, text, size);
  }
  return copy;
}

}  // namespace

bool parse_bool(const char* text, bool* ok)
{
  while (is_space(*text)) {
    ++text;
  }
  bool valid = true;
  bool value = false;
  const char c = *text;
  if (c == '\0') {
    value = true;
  } else if (c >= '0' && c <= '9') {
    value = c != '0';
  } else if (c == 't' || c == 'T') {
    value = true;
  } else if (c != 'f' && c != 'F') {
    valid = false;
  }
  if (ok != nullptr) {
    *ok = valid;
  }
  return value;
}

double parse_double(const char* text, bool* ok)
{
  std::string compact;
  for (const char* p = text; *p != '\0'; ++p) {
    if (!is_blank(*p)) {
      compact += *p;
    }
  }
  double value = 0.0;
  bool valid;
  if (const size_t slash = compact.find('/'); slash != std::string::npos) {
    double numerator = 0.0;
    double denominator = 0.0;
    valid = scan_double(compact.c_str(), &numerator) && scan_double(compact.c_str() + slash + 1, &denominator);
    if (valid && std::fabs(denominator) >= 1e-30) {
      value = numerator / denominator;
    }
  } else if (const size_t star = compact.find('*'); star != std::string::npos) {
    double a = 0.0;
    double b = 0.0;
    valid = scan_double(compact.c_str(), &a) && scan_double(compact.c_str() + star + 1, &b);
    if (valid) {
      value = a * b;
    }
  } else {
    valid = scan_double(compact.c_str(), &value);
  }
  if (ok != nullptr) {
    *ok = valid;
  }
  return value;
}

KVAL::~KVAL()
{
  std::free(value_string);
}

bool KVAL::convert_into(void* target, uint32_t size) const
{
  const char* text = str();
  switch (type) {
  case KV_STR: {
    if (size == 0) {
      return false;
    }
    const size_t length = std::strlen(text);
    const size_t n = length < size ? length : size - 1;
    std::memcpy(target, text, n);
    static_cast<char*>(target)[n] = '\0';
    return n == length;
  }
  case KV_S32:
    return size == sizeof(int32_t) && scan_int32(text, static_cast<int32_t*>(target));
  case KV_HEX:
    return size == sizeof(uint32_t) && scan_hex32(text, static_cast<uint32_t*>(target));
  case KV_DBL: {
    if (size != sizeof(double)) {
      return false;
    }
    bool ok = false;
    *static_cast<double*>(target) = parse_double(text, &ok);
    return ok;
  }
  case KV_S64:
    return size == sizeof(int64_t) && scan_int64(text, static_cast<int64_t*>(target));
  case KV_BLN: {
    if (size != sizeof(bool)) {
      return false;
    }
    bool ok = false;
    *static_cast<bool*>(target) = parse_bool(text, &ok);
    return ok;
  }
  case KV_RGB:
    return size == sizeof(uint32_t) && scan_color(text, static_cast<uint32_t*>(target));
  default:
    return false;
  }
}

bool KVAL::to_variable()
{
  return varaddr == nullptr || convert_into(varaddr, varsize);
}

bool KVAL::from_variable()
{
  if (varaddr == nullptr) {
    return false;
  }
  VX_ASSERT(varaddr != value_string);
  switch (type) {
  case KV_STR: {
    const auto* text = static_cast<const char*>(varaddr);
    return set_text(std::string(text, strnlen(text, varsize)).c_str());
  }
  case KV_S32:
    return set_num(*static_cast<const int32_t*>(varaddr));
  case KV_HEX:
    return set_hex(*static_cast<const uint32_t*>(varaddr));
  case KV_DBL:
    return set_dbl(*static_cast<const double*>(varaddr));
  case KV_S64:
    return set_num64(*static_cast<const int64_t*>(varaddr));
  case KV_BLN:
    return set_bool(*static_cast<const bool*>(varaddr));
  case KV_RGB:
    return set_rgb(*static_cast<const uint32_t*>(varaddr));
  default:
    return false;
  }
}

bool KVAL::store_text(const char* text)
{
  char* copy = copy_text(text != nullptr ? text : "");
  if (copy == nullptr) {
    return false;
  }
  std::free(value_string);
  value_string = copy;
  return true;
}

bool KVAL::set_text(const char* text, bool* parsed)
{
  if (!store_text(text)) {
    return false;
  }
  const bool converted = to_variable();
  if (parsed != nullptr) {
    *parsed = converted;
  }
  return true;
}

bool KVAL::printf(const char* fmt, ...)
{
  char text[PRINTF_TEXT_SIZE];
  va_list args;
  va_start(args, fmt);
  c_vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  return set_text(text);
}

bool KVAL::append_printf(const char* fmt, ...)
{
  char text[PRINTF_TEXT_SIZE];
  const size_t used = strnlen(str(), sizeof text - 1);
  std::memcpy(text, str(), used);
  va_list args;
  va_start(args, fmt);
  c_vsnprintf(text + used, sizeof text - used, fmt, args);
  va_end(args);
  return set_text(text);
}

bool KVAL::set_num(int32_t value)
{
  char text[16];
  c_snprintf(text, sizeof text, "%d", value);
  return set_text(text);
}

bool KVAL::set_hex(uint32_t value)
{
  char text[16];
  c_snprintf(text, sizeof text, "0x%X", value);
  return set_text(text);
}

bool KVAL::set_dbl(double value)
{
  char text[32];
  c_snprintf(text, sizeof text, "%.16G", value);
  return set_text(text);
}

bool KVAL::set_num64(int64_t value)
{
  char text[32];
  c_snprintf(text, sizeof text, "%" PRId64, value);
  return set_text(text);
}

bool KVAL::set_bool(bool value)
{
  return set_text(value ? "True" : "False");
}

bool KVAL::set_rgb(uint32_t color)
{
  char text[32];
  c_snprintf(text, sizeof text, "RGB(%d,%d,%d)", static_cast<int>((color >> 16) & 0xFF),
             static_cast<int>((color >> 8) & 0xFF), static_cast<int>(color & 0xFF));
  return set_text(text);
}

int32_t KVAL::num_value() const
{
  int32_t value = 0;
  if (type == KV_S32) {
    scan_int32(str(), &value);
  }
  return value;
}

double KVAL::dbl_value() const
{
  return type == KV_DBL ? parse_double(str()) : 0.0;
}

bool KVAL::bool_value() const
{
  return type == KV_BLN && parse_bool(str());
}
