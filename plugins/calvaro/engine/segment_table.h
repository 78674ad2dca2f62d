// The segment table: the text file that defines the chains of spectrum segments and the
// compensation filters of the instrument's decimators. One entry a line of at most
// SEGMENT_LINE_MAX characters: a name (quoted with ' or " if need be) and the rest of the line as
// its value; empty lines and lines starting with ';' are skipped; names repeat and keep their order.
#pragma once

#include <string>
#include <vector>

inline constexpr int SEGMENT_LINE_MAX = 2046;

inline constexpr int WIDEBAND_SEGMENT_MAX_POINTS = 2048;
// A row's FFT has SEGMENT_MIN_POINTS (the fewest that put a bin above 0 Hz) to SEGMENT_MAX_POINTS
// points (0 or less: none); the rows a run uses hold at most SEGMENT_TABLE_MAX_POINTS points
// together.
inline constexpr int SEGMENT_MIN_POINTS = 3;
inline constexpr int SEGMENT_MAX_POINTS = 65536;
inline constexpr long long SEGMENT_TABLE_MAX_POINTS = 1 << 20;
// A run builds a segment of each row, which holds a block of 4096 entries for its filters whatever
// its points: a table has at most SEGMENT_TABLE_MAX_ROWS rows, nbseg and wbseg together, so that
// their blocks hold no more entries than the rows' points may.
inline constexpr int SEGMENT_TABLE_MAX_ROWS = 256;

// The fields of a "nbcic" or "wbcic" line.
struct CIC_FIELDS {
    int stages = 0;
    int delay = 0;
    int order = 0;
    int rate_change = 0;
    double rate_hz = 0;
    double cutoff_hz = 0;
};

// One "nbseg" or "wbseg" row; missing fields keep these defaults. Points 0: a decimation-only
// segment without FFT. Filter texts are empty for none.
struct SEGMENT_ROW {
    int line = 0;   // of the table, from 1
    double lowest_hz = 10.0;
    double highest_hz = 10000.0;
    int points = 1024;
    int decimation = 1;
    std::string lowpass;
    std::string highpass;
};

struct SEGMENT_TABLE {
    std::string tag;
    CIC_FIELDS nbcic;
    CIC_FIELDS wbcic;
    std::vector<SEGMENT_ROW> nb;
    std::vector<SEGMENT_ROW> wb;   // empty unless wideband is allowed
};

// How a refusal names a row: "Segment table line <line> (nbseg)", or "(wbseg)".
std::string segment_row_name(int line, bool wideband);

// Reads a table's text; wideband rows are ignored unless allowed (and "wbcic" is then not
// needed). On failure the message says what is wrong; a row that cannot work (a field that is not
// a number, points outside SEGMENT_MIN_POINTS to SEGMENT_MAX_POINTS or beyond the rows' total, a
// decimation outside 1 to SEGMENT_MAX_DECIMATION, a lowest offset above the highest) is named by
// its line and field, wideband rows included when ignored, and so are a line too long and a row
// past SEGMENT_TABLE_MAX_ROWS. Points 0 or less read as 0. The first "tag", "nbcic" and "wbcic"
// line counts; its fields must all be numbers, none of them negative.
bool parse_segment_table(const std::string& text, bool wideband_allowed, SEGMENT_TABLE& table, std::string& error);

// Loads the table file a line at a time; a file that does not open, or is larger than
// SEGMENT_TABLE_MAX_SIZE, is "Couldn't load segment table (<name>): <reason>", a read that fails
// "Couldn't read segment table (<name>): <reason>".
bool load_segment_table(const std::string& path, const std::string& name, bool wideband_allowed,
                        SEGMENT_TABLE& table, std::string& error);
