// What the program asks of the script engine: its version, running, editing, deleting and
// stopping scripts, the dispatch of pending plot events and the release of a script's slot.
#pragma once

struct SCRIPT_SLOT;

const char* script_engine_version();
// Runs the script at the path; a null or empty path asks for one. False when none ran.
bool run_script(const char* path);
bool edit_script_file();
bool delete_script_file();
void stop_all_scripts();
void dispatch_script_events();
// Marks the slot terminated, unbinds it from its plots and frees it.
void release_script_slot(SCRIPT_SLOT* slot);
