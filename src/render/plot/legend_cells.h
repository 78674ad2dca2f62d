// Texts of the legend table's attribute cells: the attribute's value text with the unit and the
// number of decimals that the bits of its flag word choose. Allocation-free: the legend fills
// every cell of every row each frame.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr size_t LEGEND_CELL_SIZE = 1016;   // 1015 characters and the terminator

// Unit bits of an attribute's flag word, first match wins.
inline constexpr uint32_t CELL_DBM = 0x10;
inline constexpr uint32_t CELL_DB = 0x20;
inline constexpr uint32_t CELL_SECONDS = 0x40;
inline constexpr uint32_t CELL_HZ = 0x80;
inline constexpr uint32_t CELL_DBC_HZ = 0x100;
inline constexpr uint32_t CELL_POINTS = 0x200;
inline constexpr uint32_t CELL_DEGREES = 0x400;
inline constexpr uint32_t CELL_RADIANS = 0x800;
inline constexpr uint32_t CELL_DURATION = 0x1000;
inline constexpr uint32_t CELL_RATIO = 0x2000;        // "value:1"
inline constexpr uint32_t CELL_MHZ = 0x8000;
inline constexpr uint32_t CELL_INVERSE_RATIO = 0x10000;   // "1:value"
inline constexpr uint32_t CELL_RATIO_HIDE_ONE = 0x20000;
// Decimal bits, first match wins.
inline constexpr uint32_t CELL_ONE_DECIMAL = 0x100000;
inline constexpr uint32_t CELL_THREE_OR_SIX_DECIMALS = 0x200000;
inline constexpr uint32_t CELL_SIX_DECIMALS = 0x400000;
inline constexpr uint32_t CELL_INTEGER = 0x800000;

// The duration units of the "Duration Type" attribute; DURATION_MICROSECONDS shows the value
// as a duration text.
inline constexpr int DURATION_MICROSECONDS = 5;

// Writes the cell of an attribute with value text `value` and flag word `flags` into cell (at
// most size - 1 characters). precision: 0 for most fields; the input or reference precision for
// frequency fields, whose value is then written in Hz, kHz, MHz or GHz by its sign and size.
// duration_type: the plot's "Duration Type" (-1 when it has none). An empty text when the top
// byte of the flag word is 0.
void format_attribute_cell(const char* value, uint32_t flags, int precision, int duration_type, char* cell,
                           size_t size);
