// Command lines: passing arguments with blanks and empty arguments through blank-separated
// lists, and splitting a command line into its arguments.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Encodes text: a double quote toggles the inside-quotes state and is copied, unless
// drop_quotes is set, in which case a pair of double quotes writes the empty-argument mark
// "%$". A blank outside quotes is copied when keep_unquoted_blanks is set; every other blank
// becomes %20. Output stops 3 characters before the end of the buffer.
char* encode_percent20(char* buffer, size_t size, const char* text, bool keep_unquoted_blanks, bool drop_quotes);

// Copies text, turning each %20 into a blank and stopping at the mark "%$".
// At most size - 1 characters.
char* decode_percent20(char* buffer, size_t size, const char* text);

// Splits a command line at blanks outside double quotes; the quotes group and are removed,
// a backslash before a double quote makes it literal, and "" gives an empty argument.
std::vector<std::string> split_command_line(const char* line);
