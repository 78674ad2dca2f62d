// An auxiliary trace's value format over arbitrary bytes, as a .VXM file, an option or a plug-in
// hands it over: the format the trace keeps prints every kind of value at once (libFuzzer's
// time-out catches a slow one) and into a text no longer than the format's own characters and
// one double's widest conversion.
#include "fuzz/fuzz_input.h"
#include "model/aux_traces.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace {

// The longest text of one conversion within the bounds: sign, 309 digits before the point of
// the largest double, the point and DOUBLE_SIGNIFICANT_DIGITS decimals.
constexpr size_t WIDEST_CONVERSION = 1 + 309 + 1 + 17;

void check_printing(const char* format)
{
  const char* used = safe_value_format(format);
  FUZZ_CHECK(used == format || std::strcmp(used, "%g") == 0);
  static const double values[] = {0.0,
                                  -0.0,
                                  1.0,
                                  -12345.6789,
                                  std::numeric_limits<double>::max(),
                                  -std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::denorm_min(),
                                  std::numeric_limits<double>::quiet_NaN(),
                                  -std::numeric_limits<double>::infinity()};
  for (const double v : values) {
    char text[64];
    const int n = std::snprintf(text, sizeof text, used, v);
    FUZZ_CHECK(n >= 0 && static_cast<size_t>(n) <= std::strlen(used) + WIDEST_CONVERSION);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static const bool silenced = (silence_console(), true);
  (void)silenced;
  const std::string format(reinterpret_cast<const char*>(data), size);
  check_printing(format.c_str());

  // A trace keeps the format cut to its field.
  AUX_TRACE_TABLE table;
  const AUX_TRACE* trace = table.alloc("fuzz", format.c_str(), "V", 0, 0, 1, 1, 0);
  FUZZ_CHECK(trace != nullptr);
  FUZZ_CHECK(std::strlen(trace->format) < AUX_TEXT_SIZE);
  check_printing(trace->format);
  table.destroy();
  return 0;
}
