// The Help menu's user guide and about box. Main thread.
#pragma once

#include <string>

#include "vxl/vxl.h"

// The user guide readme.htm: in the shipped data folder (the source tree's data/ for a program
// started from its build folder, the installed data folder otherwise), else beside the program;
// empty when neither holds it.
std::string user_guide_path(const APP_FOLDERS& folders);

// Opens the user guide with the desktop's opener, or in a window of the program's own when the
// desktop has none.
void open_readme();

// The caption of the about box: this build's version and date.
std::string about_caption();
void show_about_box();
