// Reading numbers from text and tidying number texts, independent of the C locale's
// decimal separator.
#pragma once

#include <string>

extern "C" {

// Reads the number at *text (leading blanks skipped; also "inf", "nan" and the "1.#INF",
// "1.#IND", "1.#QNAN" forms) and moves *text past it. *valid (optional) tells whether a
// number was read; without one the result is 0 and *text is unchanged.
double fast_atof(const char** text, bool* valid);

// The number at the start of the text; *valid (optional) as above.
double fast_atof_str(const char* text, bool* valid);

// Finds the n-th number of the text (n from 1; a number starts at a digit, or at a sign or
// point followed by a digit), stores it in *out and moves *text past it. False when the text
// holds fewer than n numbers (the pointer is then unchanged).
bool nth_numeric_substring(const char** text, int n, double* out);

// Tidies every number in the text in place (within size): trailing zeros of a fraction and a
// bare point go ("12.50" -> "12.5", "3.00" -> "3"), and an exponent loses its plus sign and
// leading zeros, or goes altogether when it is 0 ("1.0E+003" -> "1E3", "2.5E-06" -> "2.5E-6").
void clean_num(char* text, int size);

// Removes the zeros at the end of a text whose characters after the decimal point are all
// digits, and then the point itself when nothing follows it.
void remove_trailing_zeroes(char* text, char point);

// The text of 10 to the power of the value, for axis labels: "0.001" to "100000" for whole
// powers from -3 to 5, "1E-9" and the like beyond. A per-thread static text.
const char* power_string(double power);

// The value rounded to a whole step of its decade (1, 2, ... 9 times the power of ten below
// it; 9.6 goes to 10); 0 and non-finite values unchanged.
double quantize_to_decile(double value);

}

namespace varnex::dsp {

// Fixed-point and shortest round-trip texts with '.' as the decimal point.
std::string format_fixed(double value, int decimals);
std::string format_shortest(double value);

// Copies the text into the buffer, cut to size - 1 characters and zero-terminated.
void copy_text(const std::string& text, char* buffer, int size);

}
