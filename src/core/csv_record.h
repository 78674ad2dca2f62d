// Reading comma-separated records.
#pragma once

#include <cstdio>

struct CSV_OPTIONS {
    int comment_char = 0;               // a line starting with it is skipped (when positive)
    bool skip_leading_blanks = false;   // of each field
    bool trim_trailing_blanks = false;  // of each unquoted field end
    bool skip_empty_lines = false;      // a line that gives nothing is no record
    bool continue_across_lines = false; // the record goes on over lines until max_fields are filled
};

// Reads the next record of the stream into fields, an array of max_fields texts of field_width
// bytes each (all cleared first; a field holds at most field_width - 1 characters), and stores
// the number of fields read in count. Lines are read in pieces of at most 4094 characters.
// A field may be quoted: "" inside quotes is one double quote, and quotes carry commas and line
// ends. Windows-1252 curly quotes become ' and ", and 0xA0 a blank. Returns true at the end of a
// record, when max_fields are filled or at the end of the stream; false after a read error
// ("Error reading %s") or a double quote inside an unquoted field ("Parse error in %s (%s)"),
// both reported as user errors with the path.
bool read_csv_record(FILE* stream, const char* path, char* fields, int max_fields, int field_width, int* count,
                     const CSV_OPTIONS& options);
