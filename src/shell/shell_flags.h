// Flags and small state that the start-up, the main loop and the window-message handler share.
// Main thread, except where a comment says otherwise.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "model/host/host_hooks.h"
#include "vxl/vxl.h"

// Product name and version in the window title "%s V%s (x64)".
inline constexpr char PRODUCT_NAME[] = "Varnex";
inline constexpr char PRODUCT_VERSION[] = "1.730";

extern int menu_rebuild_request;
// The menu bar was built once; until then size changes are not laid out.
extern bool menus_built;
extern int quit_requested;
extern int exit_code;
// The end was asked for without a question (SIGTERM, or a close signal while the exit question
// was open): the exit asks nothing and keeps every unsaved plot in the recovery folder.
extern bool end_unasked;

// Frame pacing: the main loop turns redraw_request into redraw_on_next_tick; no unrequested
// frame is drawn before next_frame_us (host-timer microseconds).
extern int redraw_on_next_tick;
extern int64_t next_frame_us;

// Clicks noted for the main loop's pointer poll.
extern int lclick_seen;
extern int rclick_seen;

// A view letter that a script asked for; the main loop applies it at its next pass (0 = none).
extern int deferred_view;
// The once-per-run update check has run.
extern bool update_checked_this_run;
// The script that the first main-loop pass runs (empty when none); the command-line arguments
// that followed it are its script_parameters.
extern std::string startup_script;

// The program's folders, filled at start-up.
extern APP_FOLDERS app_folders;

// Draws a full frame with the flag bits and shows it. Installed at start-up; null draws nothing.
extern void (*frame_drawer)(int flags);
inline constexpr int FULL_FRAME = 63;
// Draws with frame_drawer while drawing_suspended is raised, so timers do nothing meanwhile.
void redraw_now(int flags);

// Sets the main window title to the product name and version.
void set_default_window_title();
