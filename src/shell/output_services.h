// What the menus and keys ask of the output commands: images, the clipboard, printing, the
// exports, the colour chooser and the update check.
#pragma once

#include "render/colour_choosers.h"
#include "shell/output_commands.h"

void export_to_stable32(int position);
// Phase (or, with frequency, frequency) data of the plot at the position as text; without
// options as binary data.
void export_phase_text(int position, bool frequency, bool options);
void export_xdev_command();
void export_noise_trace_command();
void export_spur_table_command();
void export_integrated_noise_command();
// The update check; sets INI_last_update_check to the time of the check.
void check_for_updates(bool manual, bool check_now);
