// Attribute cells of the legend table, by flag word, precision and duration type.
#include <gtest/gtest.h>

#include "render/plot/legend_cells.h"

#include <climits>
#include <cstring>

namespace {

struct CellCase {
    const char* value;
    uint32_t flags;
    int precision;
    int duration_type;
    const char* cell;
};

const CellCase cell_cases[] = {
    {"5.5", 0x01000010, 0, -1, "5.5 dBm"},
    {"3.25", 0x01000020, 0, -1, "3.25 dB"},
    {"12345678", 0x01000080, 0, -1, "12.345678 MHz"},
    {"1000", 0x01000080, 0, -1, "1000 Hz"},
    {"1500", 0x01000080, 0, -1, "1.5 kHz"},
    {"0", 0x01000080, 0, -1, ""},
    {"10.5", 0x01008000, 0, -1, "10.5 MHz"},
    {"0.5", 0x01008000, 0, -1, "500 kHz"},
    {"-150.25", 0x01000100, 0, -1, "-150.25 dBc/Hz"},
    {"4096", 0x01000200, 0, -1, "4096 pts"},
    {"2.50", 0x01000040, 0, -1, "2.5 s"},
    {"45", 0x01000400, 0, -1, "45 degs"},
    {"0.5", 0x01000800, 0, -1, "0.5 rads"},
    {"2", 0x01002000, 0, -1, "2:1"},
    {"1", 0x01022000, 0, -1, ""},
    {"1", 0x01002000, 0, -1, "1:1"},
    {"4", 0x01010000, 0, -1, "1:4"},
    {"1", 0x01030000, 0, -1, ""},
    {"10", 0x01001000, 0, 1, "10 s"},
    {"3", 0x01001000, 0, 4, "3 d"},
    {"3600000000", 0x01001000, 0, DURATION_MICROSECONDS, "1h"},
    {"90", 0x01001000, 0, 9, "90"},
    // Decimal bits: integer, one decimal, six without trailing zeros, three or six.
    {"12.6456", 0x01800000, 0, -1, "13"},
    {"12.3456", 0x01100000, 0, -1, "12.3"},
    {"1.2345E-05", 0x01100000, 0, -1, "1.2E-05"},
    {"1.2345E-05", 0x01100040, 0, -1, "1.2E-5 s"},
    {"2.500000001", 0x01400000, 0, -1, "2.5"},
    {"0.0001234", 0x01200000, 0, -1, "0.000123"},
    {"0.1234567", 0x01200000, 0, -1, "0.123"},
    {"1/3", 0x01100000, 0, -1, "1/3"},
    {"7", 0x01100000, 0, -1, "7"},
    // A zero order key leaves the cell empty whatever the value.
    {"5.5", 0x00000010, 0, -1, ""},
    // Frequencies written with the decimals of their precision.
    {"10000000.123", 0x01000080, -3, -1, "10.000 MHz"},
    {"123.456", 0x01000080, -8, -1, "123.46 Hz"},
    {"5000.5", 0x01000080, -5, -1, "5.00 kHz"},
    {"10000000", 0x01000080, 2, -1, "10.000 MHz"},
    {"2500000000", 0x01000080, 2, -1, "2.500 GHz"},
    {"0", 0x01000080, -3, -1, ""},
    // Whatever precision a file holds, no more decimals than a double carries (17 digits).
    {"10000000.123456789", 0x01000080, INT_MIN, -1, "10.000000123456790 MHz"},
    {"10000000.123456789", 0x01000080, -200000000, -1, "10.000000123456790 MHz"},
    {"5000.5", 0x01000080, -2000000000, -1, "5.0004999999999997 kHz"},
    {"123.456", 0x01000080, -2147483647, -1, "123.45600000000000 Hz"},
    {"10000000", 0x01000080, INT_MAX, -1, "10.000 MHz"},
};

TEST(LegendCells, AttributeCellsFollowTheFlagWord)
{
    for (const CellCase& c : cell_cases) {
        char cell[LEGEND_CELL_SIZE];
        format_attribute_cell(c.value, c.flags, c.precision, c.duration_type, cell, sizeof cell);
        EXPECT_STREQ(cell, c.cell) << c.value << " flags 0x" << std::hex << c.flags << std::dec << " p " << c.precision;
    }
}

TEST(LegendCells, LongValuesAreCutAtTheBuffer)
{
    const std::string value(3000, '7');
    char cell[32];
    format_attribute_cell(value.c_str(), 0x01000010, 0, -1, cell, sizeof cell);
    EXPECT_EQ(std::strlen(cell), sizeof cell - 1);
}

}  // namespace
