// File names and paths. Paths use '/'.
#pragma once

#include <cstddef>
#include <string>

// A file name made safe from at most 259 characters of the text, in a static 260-byte buffer
// (main thread only): letters, digits, blanks (not leading; each control character, a line break
// among them, counts as one blank, as the legend shows it, and every other byte of 0x80 and above
// as a blank) and & ' ( ) - _ ~ stay; the path characters " $ : \ / stay with keep_path_chars,
// else each becomes '-'; '.' stays with keep_dots, else it becomes '-'; the rest is dropped.
const char* sanitize_filename(const char* text, bool keep_path_chars, bool keep_dots);

// A file name of at most max_bytes bytes made from any text (a plot's name, another file's name):
// control characters (line breaks among them) and the characters that a path or a file pattern
// gives a meaning (/ \ * ?) become blanks, a run of blanks becomes one, and the name neither
// starts nor ends with a blank; letters of every script stay. A longer name is cut at the start of
// a character. Empty when nothing is left.
std::string file_name_from(const std::string& text, size_t max_bytes);

// The name alone when it is an absolute path or the folder is null or empty; else the folder
// and the name joined by one '/'. At most size - 1 characters. Returns the buffer.
char* make_path(const char* name, const char* folder, char* buffer, size_t size);

// The program path with the first occurrence of the marker (found without regard to case) and
// everything after it replaced by the file name; the whole path when the marker is absent.
// The path keeps its case.
std::string path_beside_program(const std::string& program_path, const char* marker, const char* file_name);
