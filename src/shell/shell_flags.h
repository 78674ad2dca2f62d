// Flags that the start-up, the main loop and the window messages share. All are used on the
// main thread only, except quit_requested and exit_code, which a script or a signal may set,
// and tweak_value and trigger_count, which plug-in threads read.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// Product name and version of the window title "%s V%s (x64)".
inline constexpr char PRODUCT_NAME[] = "Varnex";
inline constexpr char PRODUCT_VERSION[] = "1.730";

extern bool dev_mode;                 // development mode: the main loop redraws every tick (render/plot/plot_slots.cpp)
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

// No unrequested frame is drawn before this time (host-timer microseconds).
extern int64_t next_frame_us;

// A free number for experiments, -100 to 100, changed and read under app_lock.
extern double tweak_value;
// Trigger presses while deferred acquisition is armed.
extern std::atomic<int> trigger_count;

// Draws a frame with the flag bits and shows it: the frame renderer, unless a test replaces it.
// Null draws nothing.
extern void (*frame_drawer)(int flags);
inline constexpr int FULL_FRAME = 63;
void redraw_now(int flags);

// Sets the main window title to the product name and version.
void set_default_window_title();
