#include "platform/dsp/frequency_text.h"

#include "platform/dsp/number_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

using namespace varnex::dsp;

namespace {

std::string frequency_text(double hz, int significant, bool blank)
{
    const char* blank_text = blank ? " " : "";
    // No unit or digit count fits a value without magnitude; it is shown as it is, in Hz.
    if (!std::isfinite(hz))
        return format_shortest(hz) + blank_text + "Hz";
    const double magnitude = std::fabs(hz);
    double unit = 1.0;
    const char* name = "Hz";
    if (magnitude >= 1e9) {
        unit = 1e9;
        name = "GHz";
    } else if (magnitude >= 1e6) {
        unit = 1e6;
        name = "MHz";
    } else if (magnitude >= 1e3) {
        unit = 1e3;
        name = "kHz";
    }
    const double scaled = hz / unit;
    const int leading = scaled == 0.0 ? 0 : int(std::floor(std::log10(std::fabs(scaled))));
    const int decimals = std::clamp(significant - 1 - leading, 0, 15);
    std::string digits = format_fixed(scaled, decimals);
    remove_trailing_zeroes(digits.data(), '.');
    digits.resize(std::strlen(digits.c_str()));
    return digits + blank_text + name;
}

char* emit(const std::string& text, char* buffer, int size)
{
    thread_local char own[64];
    if (!buffer) {
        buffer = own;
        size = sizeof own;
    }
    copy_text(text, buffer, size);
    return buffer;
}

}

char* coarse_freq_printf(double hz, char* buffer, int size)
{
    return emit(frequency_text(hz, 3, true), buffer, size);
}

char* fine_freq_printf(double hz, int blank_before_unit, char* buffer, int size)
{
    return emit(frequency_text(hz, 9, blank_before_unit != 0), buffer, size);
}

double MHz_display_estimate(double hz, int digits, char* buffer, int size)
{
    digits = std::clamp(digits, 0, MHZ_DISPLAY_DIGITS_MAX);
    const double scale = std::pow(10.0, digits);
    const double mhz = std::round(hz / 1e6 * scale) / scale;
    if (buffer)
        copy_text(format_fixed(mhz, digits) + " MHz", buffer, size);
    return mhz * 1e6;
}
