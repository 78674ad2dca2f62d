// The paths the File* functions build from their arguments: a folder, an optional subfolder and a
// file name joined with '/'. Only the functions that write make the subfolder their file goes
// into; a path that would not fit is refused, never cut.
#pragma once

#include <string>

class SCRIPT_CALL;

// The folder (empty: the working folder), the subfolder when given, and the name. Empty when the
// result would be too long. Makes no folder.
std::string join_path(const std::string& folder, const std::string* subfolder, const std::string& name);

// The joined path of the arguments first to last: (path, [subdir,] filename), each a string (else
// the usage text). A path that does not fit throws failure. Makes no folder.
std::string joined_arguments(SCRIPT_CALL& call, int first, int last, const char* failure);

// The same for a file about to be written: the subfolder, when given, is made (with the folders
// above it) so that the file can be written there.
std::string output_path_arguments(SCRIPT_CALL& call, int first, int last, const char* failure);

// The path's suffix from its last '.' (the '.' included); empty when its last part has none.
std::string path_suffix(const std::string& path);
