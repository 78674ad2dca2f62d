// The Help menu's user guide and about box. Main thread.
#pragma once

// Opens readme.htm beside the program with the desktop's opener.
void open_readme();
void show_about_box();
