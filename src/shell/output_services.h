// What the menus and keys ask of the output commands: images, the clipboard, printing, the
// exports, the colour chooser and the update check.
#pragma once

#include <cstdint>

// Saves the plot at the display position as an image or a measurement file; null path asks.
bool save_image_or_vxm(int position, const char* path);
void copy_window();
void print_window();
void export_to_stable32(int position);
// Phase (or, with frequency, frequency) data of the plot at the position as text; without
// options as binary data.
void export_phase_text(int position, bool frequency, bool options);
void export_xdev_command();
void export_noise_trace_command();
void export_spur_table_command();
void export_integrated_noise_command();
// Starts the colour chooser on the colour variable; returns the number of choosers running.
int choose_color_async(uint32_t* color);
void edit_selected_trace_color();
// The update check; sets INI_last_update_check to the time of the check.
void check_for_updates(bool manual, bool check_now);
