// Editing of zero-terminated texts in place and bounded copies between buffers.
// A size is always the whole buffer: at most size - 1 characters and the terminator.
#pragma once

#include "core/reporting.h"

#include <cstddef>
#include <string>
#include <string_view>

// Clears the whole buffer, then formats at most size - 1 characters. Returns the buffer.
char* safe_sprintf(char* buffer, size_t size, const char* fmt, ...) VARNEX_PRINTF(3, 4);

void trim_trailing_space(char* text);
// Writes each control character of the UTF-8 text as one blank, in place: the C0 and C1 controls
// (line breaks and tabs among them), DEL, and the line and paragraph separators U+2028 and U+2029.
// Every other character stays, letters of any script among them. Returns how many were replaced.
size_t blank_control_characters(char* text);
// A copy of the text with its control characters written as blanks, as above.
std::string controls_as_blanks(const char* text);
// A copy of the text for a message that a terminal and the log show as it stands: each control
// character (as above; a zero byte among them) and each byte that is no part of a UTF-8 character
// is written as \n, \r, \t or \xNN, one escape a byte. Every other character stays.
std::string controls_escaped(std::string_view text);
// Whether every byte of the text is part of a UTF-8 character.
bool is_utf8_text(std::string_view text);
char* strip_leading_white_space(char* text);
void remove_white_space(char* text);
// Removes every case-insensitive occurrence of the pattern; an empty or null pattern changes nothing.
void remove_substring_nocase(char* text, const char* pattern);
// Cuts trailing white space, then appends one newline unless the text is empty or the
// buffer of size bytes has no room for it.
void ensure_newline(char* text, size_t size);

// Copies the text up to its first newline (excluded) or its end, at most size - 1 characters.
// Returns the position after that newline, or the end of the text.
const char* copy_line(const char* text, char* buffer, size_t size);

// Case-insensitive search: the first occurrence of the pattern in the text, or null.
const char* stristr(const char* text, const char* pattern);
char* stristr(char* text, const char* pattern);

// The value with the given decimals, a blank between groups of three digits on both sides of
// the point ("-1 234 567.891 2"). The text lives in the next of 16 rotating buffers of the
// calling thread, so 16 results stay valid at once.
const char* group_digits(double value, int decimals);

// Writes the text with a backslash before each double quote and backslash; stops once
// size - 2 or more characters are written.
char* escape_quotes(const char* text, char* buffer, size_t size);
// Copies the text, dropping each backslash and taking the next character literally; a
// backslash at the very end is dropped. At most size - 1 characters.
char* unescape_backslashes(const char* text, char* buffer, size_t size);
