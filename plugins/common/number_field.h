// The number fields of the plug-ins' text tables: one blank-delimited field read in the "C"
// locale, whatever locale the program runs in. A field is a number only when all of it is one:
// "10x", "1,5" and "ten" are not.
#pragma once

#include <string>

// A whole number as "%d" reads it (an optional sign and decimal digits), held in a long long so
// that a caller can name a value beyond int; a value beyond long long reads as its nearest end.
bool parse_whole_field(const std::string& field, long long& value);

// A finite decimal number as "%lf" reads it.
bool parse_decimal_field(const std::string& field, double& value);

// A field of a table row, where a missing (empty) field leaves the value as it is. False for a
// field that is not a number, with the refusal `<name> "<field>" is not a whole number` (or "is not
// a number" for a decimal field), the field as shown_field shows it.
bool read_row_field(const std::string& field, const char* name, long long& value, std::string& refusal);
bool read_row_field(const std::string& field, const char* name, double& value, std::string& refusal);

// A whole-number field whose value, read or kept, must lie in lowest to highest: false as above,
// or with the refusal `<name> <value> is outside <lowest> to <highest>`.
bool read_row_field(const std::string& field, const char* name, long long& value, long long lowest,
                    long long highest, std::string& refusal);

// A field as a refusal shows it: a NUL as \0 and another control character as \xHH, so that the
// refusal is neither cut at a NUL nor garbled.
std::string shown_field(const std::string& field);
