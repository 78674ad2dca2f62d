// The paths the File* functions build from their arguments: a folder, an optional subfolder
// (made when missing) and a file name joined with '/'. A path that would not fit is refused,
// never cut.
#pragma once

#include <string>

class SCRIPT_CALL;

// The folder (empty: the working folder), the subfolder when given, and the name. Empty when the
// result would be too long.
std::string join_path(const std::string& folder, const std::string* subfolder, const std::string& name);

// The joined path of the arguments first to last: (path, [subdir,] filename). A path that does
// not fit throws failure.
std::string joined_arguments(SCRIPT_CALL& call, int first, int last, const char* failure);

// The path's suffix from its last '.' (the '.' included); empty when its last part has none.
std::string path_suffix(const std::string& path);
