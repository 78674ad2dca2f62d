// The program's file-name dialogs: their titles, filters, starting folders, remembered folders
// and default extensions. Each takes the proposed path and receives the chosen one, whole at any
// length; each returns true when a path was chosen. Main thread.
#pragma once

#include <string>

struct UiWindow;

// Save a measurement (.VXM) or an image; a name without one of the known suffixes gets the
// chosen filter's extension.
bool choose_save_path(std::string& path);
// The "Load Time/Frequency Data File" dialog: loads every chosen measurement into a free slot,
// each announced when loaded. A single name without ".vxm" gets it. False when cancelled, when
// no slot is free or when a load could not be started.
bool load_vxm_dialog();
// Open a noise plot file for import.
bool choose_import_path(std::string& path, const char* title);
// Save exported text data; a name without extension gets the chosen filter's extension.
bool choose_export_path(std::string& path, const char* title);
bool choose_script_save_path(UiWindow* owner, std::string& path, const char* title);
bool choose_script_open_path(std::string& path, const char* title);
bool choose_segment_table_path(std::string& path, const char* title);

// The hook of these dialogs: when the dialog is on screen and dialog resizing is on, it is
// placed over the main window (center_dialog_over_main_window).
int file_dialog_hook(UiWindow* dialog, int notification);
// Sizes the dialog to 80% x 60% of the main window and centres it there.
void center_dialog_over_main_window(UiWindow* dialog);

// A name has an extension when its last '.' stands at most four characters from its end.
bool has_extension(const std::string& name);
