// Attribute cells of the legend table.
#include "render/plot/legend_cells.h"

#include "core/c_locale.h"
#include "core/number_helpers.h"
#include "core/time_text.h"
#include "platform/dsp/number_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

constexpr double HZ_FLOOR = 1e-30;   // smaller frequencies are shown as an empty cell

// A cell under construction: number text and unit, joined at the end.
struct CELL_TEXT {
    char prefix[8] = {};
    char number[LEGEND_CELL_SIZE] = {};
    char suffix[16] = {};
};

double number_of(const char* text)
{
    return fast_atof_str(text, nullptr);
}

void set_number(CELL_TEXT& cell, const char* fmt, double value)
{
    c_snprintf(cell.number, sizeof cell.number, fmt, value);
}

void set_suffix(CELL_TEXT& cell, const char* suffix)
{
    std::snprintf(cell.suffix, sizeof cell.suffix, "%s", suffix);
}

// Keeps `decimals` decimals of a number in exponent form, the exponent part included.
void cut_mantissa(char* number, int decimals)
{
    char* exponent = std::strpbrk(number, "Ee");
    char* point = std::strchr(number, '.');
    if (exponent == nullptr || point == nullptr || point > exponent)
        return;
    char* keep_end = std::min(point + 1 + decimals, exponent);
    if (decimals == 0)
        keep_end = point;
    std::memmove(keep_end, exponent, std::strlen(exponent) + 1);
}

bool has_exponent(const char* number)
{
    return std::strpbrk(number, "Ee") != nullptr;
}

// The decimal bits: the number keeps 0, 1, 3 or 6 decimals.
void apply_decimals(CELL_TEXT& cell, uint32_t flags)
{
    char* number = cell.number;
    if (std::strchr(number, '.') == nullptr || std::strchr(number, '/') != nullptr)
        return;
    const double value = number_of(number);
    if ((flags & CELL_INTEGER) != 0) {
        c_snprintf(number, sizeof cell.number, "%d", static_cast<int>(std::lround(value)));
    } else if ((flags & CELL_ONE_DECIMAL) != 0) {
        if (has_exponent(number))
            cut_mantissa(number, 1);
        else
            set_number(cell, "%.1lf", value);
    } else if ((flags & CELL_SIX_DECIMALS) != 0) {
        if (has_exponent(number)) {
            cut_mantissa(number, 6);
        } else {
            set_number(cell, "%.6lf", value);
            remove_trailing_zeroes(number, '.');
        }
    } else if ((flags & CELL_THREE_OR_SIX_DECIMALS) != 0) {
        const char* point = std::strchr(number, '.');
        const bool small = std::strncmp(point + 1, "000", 3) == 0;
        if (has_exponent(number))
            cut_mantissa(number, small ? 6 : 3);
        else
            set_number(cell, small ? "%.6lf" : "%.3lf", value);
    }
}

// The decimals asked for, but no more than the significant digits a double carries of the value:
// a precision from a file never makes a cell of millions of zeros.
int carried_decimals(double value, int64_t asked)
{
    const int64_t most = std::max<int64_t>(0, DOUBLE_SIGNIFICANT_DIGITS - 1 - int64_t{decade_of(std::fabs(value))});
    return static_cast<int>(std::clamp<int64_t>(asked, 0, most));
}

// A frequency field written with the decimals its precision asks for.
void format_precise_hz(CELL_TEXT& cell, double hz, int precision)
{
    if (hz < HZ_FLOOR)
        return;
    if (precision < 0) {
        const int64_t p = -int64_t{precision};
        if (hz < 1000)
            c_snprintf(cell.number, sizeof cell.number, "%.*lf Hz", carried_decimals(hz, p - 6), hz);
        else if (hz < 1e6)
            c_snprintf(cell.number, sizeof cell.number, "%.*lf kHz", carried_decimals(hz / 1000, p - 3), hz / 1000);
        else
            c_snprintf(cell.number, sizeof cell.number, "%.*lf MHz", carried_decimals(hz / 1e6, p), hz / 1e6);
    } else {
        if (hz < 1000)
            set_number(cell, "%.1lf Hz", hz);
        else if (hz < 1e6)
            set_number(cell, "%.1lf kHz", hz / 1000);
        else if (hz < 1e9)
            set_number(cell, "%.3lf MHz", hz / 1e6);
        else
            set_number(cell, "%.3lf GHz", hz / 1e9);
    }
}

// The unit rows of the flag word; false when the cell stays empty.
bool format_unit(CELL_TEXT& cell, const char* value, uint32_t flags, int precision, int duration_type)
{
    std::snprintf(cell.number, sizeof cell.number, "%s", value);
    const double x = number_of(value);
    if ((flags & CELL_DBM) != 0) {
        set_suffix(cell, " dBm");
    } else if ((flags & CELL_DB) != 0) {
        set_suffix(cell, " dB");
    } else if ((flags & CELL_HZ) != 0 && precision == 0) {
        if (x < HZ_FLOOR)
            return false;
        if (x > 1e6) {
            set_number(cell, "%0.16lG", x / 1e6);
            set_suffix(cell, " MHz");
        } else if (x <= 1000) {
            set_suffix(cell, " Hz");
        } else {
            set_number(cell, "%0.16lG", x / 1000);
            set_suffix(cell, " kHz");
        }
    } else if ((flags & CELL_MHZ) != 0) {
        if (x < HZ_FLOOR)
            return false;
        if (x >= 1) {
            set_number(cell, "%0.16lG", x);
            set_suffix(cell, " MHz");
        } else {
            set_number(cell, "%0.16lG", x * 1000);
            set_suffix(cell, " kHz");
        }
    } else if ((flags & CELL_DBC_HZ) != 0) {
        set_suffix(cell, " dBc/Hz");
    } else if ((flags & CELL_POINTS) != 0) {
        set_suffix(cell, " pts");
    } else if ((flags & CELL_SECONDS) != 0) {
        set_suffix(cell, " s");
    } else if ((flags & CELL_DEGREES) != 0) {
        set_suffix(cell, " degs");
    } else if ((flags & CELL_RADIANS) != 0) {
        set_suffix(cell, " rads");
    } else if ((flags & CELL_RATIO) != 0) {
        if ((flags & CELL_RATIO_HIDE_ONE) != 0 && x == 1)
            return false;
        set_suffix(cell, ":1");
    } else if ((flags & CELL_INVERSE_RATIO) != 0) {
        if ((flags & CELL_RATIO_HIDE_ONE) != 0 && x == 1)
            return false;
        std::snprintf(cell.prefix, sizeof cell.prefix, "1:");
    } else if ((flags & CELL_DURATION) != 0) {
        static constexpr const char* units[] = {" pts", " s", " m", " h", " d"};
        if (duration_type >= 0 && duration_type < static_cast<int>(std::size(units))) {
            set_suffix(cell, units[duration_type]);
        } else if (duration_type == DURATION_MICROSECONDS) {
            const int64_t us = std::strtoll(value, nullptr, 10);
            format_duration(us, cell.number, sizeof cell.number, false, true, true);
        }
    }
    return true;
}

}  // namespace

void format_attribute_cell(const char* value, uint32_t flags, int precision, int duration_type, char* cell,
                           size_t size)
{
    if (size == 0)
        return;
    cell[0] = '\0';
    if ((flags >> 24) == 0 || value == nullptr)
        return;
    CELL_TEXT text;
    if (precision != 0) {
        format_precise_hz(text, number_of(value), precision);
    } else {
        if (!format_unit(text, value, flags, precision, duration_type))
            return;
        apply_decimals(text, flags);
    }
    std::snprintf(cell, size, "%s%s%s", text.prefix, text.number, text.suffix);
    if (text.suffix[0] != '\0')
        clean_num(cell, static_cast<int>(size));
}
