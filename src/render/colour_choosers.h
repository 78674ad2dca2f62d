// Editing a colour setting with the colour chooser while the plot window shows each colour live,
// and the development aid that tunes colours written in the program's own source by name.
// Main thread.
#pragma once

#include <cstdint>

// Opens the chooser on the ARGB colour variable. Each colour the chooser shows is stored into
// the variable under app_lock and a redraw requested; Cancel puts the value of the start back,
// OK keeps the colour chosen. One chooser at a time: while one is open, returns the running
// count (1) and does nothing else; otherwise 1 when the chooser opened, else 0.
int choose_color_async(uint32_t* variable);
// 1 while a chooser of choose_color_async is open, else 0.
int color_chooser_running();

// The colour 0xFF000000 | R << 16 | G << 8 | B, as it stands while Shift is up and the window is
// active. Otherwise the colour is looked up by name (an empty name: "<file> line <line>"), and
// registered with the given colour when new; the record's current colour is returned, and when
// no chooser is open for it one opens, titled with the name, placed in a grid at the right of
// the screen. Its previews change the record's current colour; OK writes the colour into the
// source file's line in place of the first "Colorpick", "Colorname" or "Colorval" call there,
// as "Color(r, g, b)"; Cancel restores the registered colour.
uint32_t named_color(const char* name, int r, int g, int b, const char* source_file, int line);
