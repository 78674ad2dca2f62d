// Texts of tau, elapsed time and frequency values for axis labels, tables and readouts.
//
// Each text function takes the value, a buffer and its size in bytes, and returns the buffer.
// With a null buffer it writes into a 64-byte buffer of its own (one per function, overwritten
// by the next call). A buffer with a size of -1 is a caller's fault and fails the consistency
// check; a size below 1 leaves the buffer untouched. The buffer is cleared over its whole size,
// the text cut to size - 1 characters and its numbers tidied with clean_num (no trailing zeros
// of a fraction, no plus sign or leading zeros in an exponent: "1E+03s" becomes "1E3s").
#pragma once

inline constexpr int LABEL_TEXT_SIZE = 64;

// precise: "%.3lfs"; else with the exponent labels setting on and force_real clear: "%.0lEs";
// else whole seconds ("%ds", rounded half away from zero) from 1 s up, "%.2lGs" below.
char* tau_text(double tau, bool force_real, char* buffer, int text_array_size, bool precise);

// Elapsed time in the form of the linear X label setting: 'H' hours, 'h' hours, minutes and
// seconds, 'm' hours and minutes (durations of whole microseconds), any other value as
// tau_text's last two forms.
char* elapsed_time_text(double seconds, char* buffer, int text_array_size);

// "%.3lf kHz" of Hz / 1000.
char* freq_khz_text(double hz, char* buffer, int text_array_size);
// "%d kHz" of Hz / 1000, rounded half away from zero; a label callback of the chart layer.
char* freq_khz_int_text(double hz, char* buffer, int text_array_size);

// A frequency in hertz with blanks between groups of three digits: "10 000 000" within 0.001
// of a whole number, else with three decimals ("1 234.568", "0.300"); "0" for values that
// are 0 or below after rounding. The text lives in a buffer of the function's own.
const char* format_grouped_number(double value);
