// Flags that the start-up, the main loop and the window messages share. All are used on the
// main thread only, except quit_requested and exit_code, which a script or a signal may set.
#pragma once

#include <atomic>
#include <string>
#include <vector>

extern bool dev_mode;                 // development mode: the main loop redraws every tick
extern int menu_rebuild_request;      // the main loop rebuilds the menu bar at its next pass
extern int redraw_on_next_tick;       // the frame timer draws a frame at its next tick
extern std::atomic<bool> quit_requested;   // the main loop ends after its current pass
extern std::atomic<int> exit_code;         // the program's exit code when the main loop ends
extern int deferred_view;             // a view letter to apply at the next pass; 0 = none
extern bool update_checked_this_run;  // the once-per-run update check has run

// The script that the first main-loop pass runs (empty when none), and the arguments that
// followed it on the command line.
extern std::string startup_script;
extern std::vector<std::string> script_parameters;
