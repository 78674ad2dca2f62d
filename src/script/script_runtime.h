// Running scripts: ten slots (script_slots), starting a script file in a free slot, releasing
// slots, stopping them all, the recent-script list, and the Scripts menu's edit and delete
// commands. Main thread only.
#pragma once

#include <string>
#include <vector>

struct SCRIPT_SLOT;

inline constexpr int MAX_SCRIPT_PATH = 259;

// The parameters of the command-line script: every token after the script's name.
extern std::vector<std::string> script_parameters;

// Starts the script at the path (null or empty: asks with the open dialog). True when its
// EventRunScript was called, also when that call threw.
bool run_script(const char* path);
// Ends the script and frees its slot. While a call of the script is on the stack the slot is
// stopped at once (its plots unbound, its JavaScript terminated, its script functions doing
// nothing) and freed when that call returns.
void release_script_slot(SCRIPT_SLOT* slot);
// Once the program stays after a close request that scripts were stopped for (the question
// whether to end answered No): releases each of them, which ends the runs it drives as any
// script's end does, and says on the status line that the close was cancelled, naming the script
// and the runs that ended with it.
void release_scripts_stopped_for_close();
// Releases every live script; status "%d script(s) stopped".
void stop_all_scripts();
void remember_recent_script(const std::string& path);
// Scripts menu commands; false when the file dialog was cancelled (or the delete declined).
bool edit_script_file();
bool delete_script_file();
