// The folder of the program's runtime files: its locks and the sockets of its helper programs.
#pragma once

#include <string>

// $XDG_RUNTIME_DIR/varnex/ while $XDG_RUNTIME_DIR names an existing directory by an absolute path;
// else (unset, relative, or naming nothing) /tmp/varnex-<uid>/. Ends in '/'; nothing is made.
std::string runtime_folder_path();

// The folder of runtime_folder_path, created with mode 0700 when missing; one that is not a
// directory of the user's own, closed to others, is refused. 0 with the folder, or an errno value.
int make_runtime_folder(std::string& folder);
