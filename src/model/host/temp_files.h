// The host's temporary-file list: temporary file names handed to plug-ins, each deleted with its
// file when the program exits.
#pragma once

#include "core/temp_files.h"

// A temporary file object whose name ends in suffix, kept in the list; null when none is made.
VXTEMPFN* VX_tempfile_name(const char* suffix);
