// The measurement file (.VXM): limits and number text shared by its writer and its reader.
// Numbers are written as "%.16lE" would write them in the "C" locale (17 significant digits,
// at least two exponent digits) and read back with correct rounding, so a value survives a
// write and a read unchanged.
#pragma once

#include "model/export_file.h"
#include "model/noise_record.h"

// The longest line the reader takes and the writer writes (attribute lines are the long ones).
inline constexpr int VXM_LINE_MAX = 16383;
// Room for one number written by vxm_format_number, terminator included.
inline constexpr int VXM_NUMBER_SIZE = 32;

// The columns of a noise line after its offset, and of a raw-channel line, in the order they are
// written; a column is there when the record's flags hold it.
inline constexpr int VXM_STAGE_COLUMNS[] = {FPN_PM, FPN_PM_FLOOR, FPN_AM, FPN_AM_FLOOR};
inline constexpr int VXM_RAW_COLUMNS[] = {FPN_RAW_FRQ, FPN_RAW_PM, FPN_RAW_AM};
// A stage header carries its number of averages when the flags hold any bit from 0x4 up.
inline constexpr int VXM_AVERAGED_FLAGS = ~(FPN_WHOLE_STAGE | FPN_RAW_FRQ);

inline constexpr const char* VXM_PROGRAM_NAME = "Varnex 1.730";
inline constexpr const char* VXM_PROGRAM_VERSION = "1.730";
inline constexpr const char* VXM_BUILD_DATE = "Jan 24 2024";

// Writes the number in the file's form ("1.0000000000000000E+03", "-INF", "NAN") into out and
// returns its length.
int vxm_format_number(double value, char* out);

// Writes "   " and the numbers in the file's form, blank-separated, and a line feed; false once
// any write to the file has failed.
bool vxm_write_numbers(EXPORT_FILE& file, const double* values, int count, const char* indent = "   ");

// Reads the number at *text (leading blanks skipped) in the "C" locale and moves *text past it,
// also past the rest of a "1.#INF000000000000E+000" form. False, *text unchanged, when there is
// no number.
bool vxm_read_number(const char** text, double* value);
