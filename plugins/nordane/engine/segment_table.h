// The segment table: the text file that cuts a noise measurement into offset-frequency segments.
// Lines "seg f_lo f_hi N D LPF HPF" give one segment each, in order; "tag TEXT" names the table;
// ';' starts a comment line; keys are compared without case and other keys are ignored.
#pragma once

#include <string>
#include <vector>

inline constexpr int SEGMENT_LINE_MAX = 2046;
inline constexpr int SEGMENT_VALUE_MAX = 1023;
// A segment's FFT has 2 to SEGMENT_MAX_FFT_LENGTH points (0 or less: none); a table's segments
// hold at most SEGMENT_TABLE_MAX_POINTS points together.
inline constexpr int SEGMENT_MAX_FFT_LENGTH = 65536;
inline constexpr long long SEGMENT_TABLE_MAX_POINTS = 1 << 20;

struct SEGMENT {
    int line = 0;           // of the table, from 1
    double f_lo = 10.0;
    double f_hi = 10000.0;
    int fft_length = 1024;  // 0: the segment only filters and decimates
    int decimation = 1;     // relative to the segment's input
    std::string lpf, hpf;   // empty: no filter
};

struct SEGMENT_TABLE {
    std::string tag;
    std::vector<SEGMENT> segments;
};

// Reads a table from its text; missing fields keep their defaults and an FFT length of 0 or less
// reads as 0. False with the reason in error (naming the line and the field) for a "seg" line that
// cannot work: a field that is not a number, an FFT length of 1, above SEGMENT_MAX_FFT_LENGTH or
// beyond the segments' total, a decimation below 1, a number out of range, or a value longer than
// SEGMENT_VALUE_MAX characters; or for a line longer than SEGMENT_LINE_MAX, where the reading stops.
bool parse_segment_table(const std::string& text, SEGMENT_TABLE& table, std::string& error);

// Reads the file a line at a time; false with "File '...' not found", "File '...': <reason>" for
// a file that does not open (a folder, a loop of links, a file larger than SEGMENT_TABLE_MAX_SIZE),
// "File '...' could not be read: <reason>" or the parse error in error.
bool load_segment_table(const std::string& path, SEGMENT_TABLE& table, std::string& error);

// Reads the table of a noise run: false with the failure to report in error, "Couldn't load
// segment table (...)" with load_segment_table's reason, or "Segment table is empty!".
bool load_run_segment_table(const std::string& path, SEGMENT_TABLE& table, std::string& error);

// The input rate of each segment: the sample rate divided by the decimations of the segments
// before it.
std::vector<double> segment_input_rates(const SEGMENT_TABLE& table, double sample_rate);
