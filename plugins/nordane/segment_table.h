// The segment table: the text file that cuts a noise measurement into offset-frequency segments.
// Lines "seg f_lo f_hi N D LPF HPF" give one segment each, in order; "tag TEXT" names the table;
// ';' starts a comment line; keys are compared without case and other keys are ignored.
#pragma once

#include <string>
#include <vector>

inline constexpr int SEGMENT_LINE_MAX = 2046;
inline constexpr int SEGMENT_VALUE_MAX = 1023;

struct SEGMENT {
    double f_lo = 10.0;
    double f_hi = 10000.0;
    int fft_length = 1024;  // 0 or less: the segment only filters and decimates
    int decimation = 1;     // relative to the segment's input
    std::string lpf, hpf;   // empty: no filter
};

struct SEGMENT_TABLE {
    std::string tag;
    std::vector<SEGMENT> segments;
};

// Reads a table from its text. False with the reason in error (naming the line) for a "seg"
// line whose decimation is below 1 or whose value exceeds SEGMENT_VALUE_MAX characters, or a
// line longer than SEGMENT_LINE_MAX.
bool parse_segment_table(const std::string& text, SEGMENT_TABLE& table, std::string& error);

// Reads the file; false with "File '...' not found" or the parse error in error.
bool load_segment_table(const std::string& path, SEGMENT_TABLE& table, std::string& error);

// The input rate of each segment: the sample rate divided by the decimations of the segments
// before it.
std::vector<double> segment_input_rates(const SEGMENT_TABLE& table, double sample_rate);
