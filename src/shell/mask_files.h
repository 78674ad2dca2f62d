// The mask definition files: the shipped standard masks, the shipped default user masks, and
// the user's own masks.txt, which a first start copies from the defaults.
#pragma once

#include "vxl/vxl.h"

#include <string>

struct MASK_FILES {
    std::string masks;            // the user's masks, in the settings folder
    std::string default_masks;    // shipped: the first masks.txt
    std::string standard_masks;   // shipped: the masks of the standards
};

MASK_FILES mask_files_of(const APP_FOLDERS& folders);

// Copies the default masks over a masks.txt that does not open for reading: a missing one, one
// its owner may not read (the copy is left readable and writable by its owner), or one that is
// not a regular file, which is never opened. A failed copy is only a debug line: the load that
// follows passes over a missing file.
void provide_user_masks(const MASK_FILES& files);

// Opens the user's masks.txt with the desktop's opener for editing; the main loop reloads the
// masks once the file changes.
void edit_mask_file();

// Empties the mask table, loads the standard masks (a missing file is reported) and then the
// user's masks (a missing file is not), and deselects selected masks that no longer exist.
// With stop_on_failure, the user's masks are not loaded after the standard ones failed and the
// selection is left alone unless both loaded. Under app_lock. True when both loads succeeded.
bool reload_masks(const MASK_FILES& files, bool stop_on_failure);

// Reloads the masks as reload_masks does, then loads the named file as a further mask file: the
// name beside the user's masks.txt, else beside the shipped mask files. Deselects masks that no
// longer exist and asks for a new menu and frame. Under app_lock. False, with the failure
// reported, when it did not load.
bool load_extra_mask_file(const std::string& name);
