// The host's temporary-file list: temporary file names handed to plug-ins, scripts and export
// commands, each deleted with its file when the program exits.
#pragma once

#include "core/temp_files.h"

// Creates a temporary file object whose name ends in suffix (null or empty: none), adds it to
// the list and returns it; the object stays owned by the list. "Out of memory" at the failure
// level and null when it cannot be allocated. Takes app_lock; any thread.
VXTEMPFN* VX_tempfile_name(const char* suffix);

// Destroys every listed object, which deletes its file, and empties the list. The exit request
// calls it. Takes app_lock.
void delete_temp_files();

// Number of listed objects. Takes app_lock.
int temp_file_count();
