// The File menu's export commands: phase or frequency data as text or binary, the phase data
// handed to the Stable32 analysis program, noise traces, spur tables, integrated-noise traces
// and deviation bins as text. Each acts on the plot at a display position (the selected one
// for the menu entries and keys) and reports its refusals as user errors. Main thread.
#pragma once

#include <string>
#include <vector>

// Phase (frequency false) or frequency data of the plot's record range (the selection, or the
// shown span): with text_options as text after the "Export options" dialog, else as binary.
void export_phase_text(int position, bool frequency, bool text_options);

// Writes the plot's phase data to a temporary file and starts the Stable32 program on it with
// the command-line template of the settings.
void export_to_stable32(int position);

void export_noise_trace_command();
void export_spur_table_command();
void export_integrated_noise_command();
// Deviation bins of the selected plot, or the N-cornered hat's traces when the hat is shown.
void export_xdev_command();

// The program's arguments for the Stable32 template: the template split at blanks, each tag
// ('%' up to the next blank) replaced by its value as part of its argument: "tau" (any case)
// by the sample interval, "filename" by the data file. An unknown tag is reported as a warning
// and dropped. command_line receives the whole command as the user reads it: the program in
// double quotes, a blank, then the template with the tags replaced (file name quoted).
std::vector<std::string> stable32_arguments(const char* program, const char* cli_template, double tau,
                                            const char* data_file, std::string& command_line);

// The file name every export proposes: the plot's path without a leading double quote and
// without its extension.
std::string default_export_name(const char* plot_path);
