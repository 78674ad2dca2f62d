// The commands that hand the graph to the outside: saving the window as an image (or the plot as
// a measurement file), printing it, copying it to the clipboard, and editing the selected
// trace's colour live. Main thread.
#pragma once

#include <string>

class SOURCE;

// The name offered for an image or measurement file of the plot: the exports' default name of its
// path; a plot without a path offers its "Trace" caption made file-safe (dots kept).
std::string default_file_name(const SOURCE& plot);

// Saves by the name's last suffix (any case): ".tga", ".gif", ".bmp", ".pcx" and ".png" write the
// whole window as an image after a redraw without status line or cursors, ".vxm" saves the plot
// at the position. A null path asks for one. True when the file was written.
bool save_image_or_vxm(int position, const char* path);
// The print dialog, then the whole window on one page of the chosen printer or PDF file.
void print_window();
void copy_window();
// The colour chooser on the colour setting whose index among the colour settings is the selected
// display position (position 0: COLOR_TRACE_1); nothing while a chooser is open.
void edit_selected_trace_color();
