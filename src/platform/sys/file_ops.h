// File-system operations of the operating system: folders, unique files, safe copies.
// Each returns 0 on success or the errno value of the failure; callers report.
#pragma once

#include <string>

struct stat;

// The system's temporary folder ($TMPDIR, else /tmp), ending in '/'.
std::string system_temp_folder();

// Creates every missing folder of the path, parents first (an existing folder is success).
int make_folders(const std::string& path);

// What keeps a folder, as lstat saw it, from being one of the user's own that no other account may
// enter: "it is a link", "it is not a folder", "it is owned by another account" or "it is open to
// other accounts"; "" when nothing does.
std::string private_folder_fault(const struct stat& info);

// Makes the folder with mode 0700 when it is missing (its parent must exist). An existing path is
// taken only when private_folder_fault, looking without following a link, finds nothing: else
// EACCES with the fault in `refusal`. Any other failure is its errno value with the system's text
// in `refusal`.
int make_private_folder(const std::string& path, std::string& refusal);

// Creates the file new and empty (mode 0600), never replacing or following anything at the path:
// EEXIST when something is there.
int create_new_file(const std::string& path);

// Creates a new empty file "<folder><prefix>XXXXXX<suffix>" with a unique name, exclusively
// and without following links (mode 0600), and stores its name.
int create_unique_file(const std::string& folder, const char* prefix, const char* suffix, std::string& name);

// Copies source to target through a temporary file beside the target that is renamed over it
// only after a checked write, flush and close, so a failed copy leaves the target whole.
// With fail_if_exists an existing target is left alone and EEXIST is returned. A source that is
// not a regular file is refused without being opened for reading: EISDIR for a folder, else
// EINVAL, and refusal, when given, is set to what it is ("it is a FIFO, not a regular file").
int copy_file_safely(const char* source, const char* target, bool fail_if_exists, const char** refusal = nullptr);

// The folder part of a path up to and including its last '/' ("" when it has none).
std::string folder_of(const std::string& path);

// The path with a '/' appended when it does not end in one (an empty path stays empty).
std::string with_trailing_slash(std::string path);
