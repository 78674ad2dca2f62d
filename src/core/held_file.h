// Files whose writer holds a lock (flock, on the open file) for as long as it writes them, so that
// anyone who finds such a file can tell a live writer from one that is gone by trying the lock: the
// lock works across processes of other containers and machines that share the folder, where their
// process ids say nothing.
#pragma once

#include <functional>
#include <string>

#include <sys/types.h>

// Creates a new file, locked before any name shows it, under the first of the names `name_of(0)`,
// `name_of(1)`, ... (paths of one folder) that nothing bears, and stores that path. The descriptor,
// open for writing and holding the lock until it is closed, or -1 with errno (EEXIST when a hundred
// names are taken).
int create_locked_file(const std::function<std::string(unsigned)>& name_of, mode_t mode, std::string& path);

// Opens the path, without following a link or waiting, when it is a regular file of the user's own,
// and takes its lock at once: the descriptor, holding the lock, or -1 when the path is anything
// else or its writer still holds the lock.
int open_unheld_file(const char* path);

// Removes the path when it still names the file open at the descriptor; false when it does not or
// the removal failed.
bool remove_held_file(const char* path, int descriptor);
