// What the menus and keys ask of the output commands: images, the clipboard, printing, the
// exports, the colour chooser and the update check.
#pragma once

#include <cstdint>

#include "shell/export_commands.h"
#include "shell/update_check.h"

// Saves the plot at the display position as an image or a measurement file; null path asks.
bool save_image_or_vxm(int position, const char* path);
void copy_window();
void print_window();
// Starts the colour chooser on the colour variable; returns the number of choosers running.
int choose_color_async(uint32_t* color);
void edit_selected_trace_color();
