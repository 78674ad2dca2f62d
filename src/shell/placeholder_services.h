// Services that start-up and the main loop call whose owners are not part of the program yet:
// the menu bar, the acquisition plug-in host, the script engine, the update check, the merge
// of cross-correlation records and the graph's pointer handling. Each does nothing here (or
// the least that keeps the program's state sound) and will be replaced by the real service.
#pragma once

#include "platform/ui/top_window.h"

#include <string>

class SOURCE;
struct SCRIPT_SLOT;

// Menu bar.
void build_menu_bar();
void refresh_menu_state();

// Acquisition plug-in host.
void load_drivers();
void unload_drivers();
void retrigger_acquisition(int position, bool keep_data);

// Script engine.
const char* script_engine_version();
bool run_script(const char* path);
void dispatch_script_events();
// Marks the slot terminated, unbinds it from its plots and frees it.
void release_script_slot(SCRIPT_SLOT* slot);

// Update check.
void check_for_updates(bool manual, bool check_now);

// Joins two single-channel plots of the same cross ID into one two-record plot.
void merge_cross_records(SOURCE* plot);

// The graph's pointer handlers; each returns whether the graph needs a redraw.
struct GRAPH_POINTER_HANDLERS {
    int (*mouse_down)(int x, int y);
    int (*mouse_move)(int x, int y);
    int (*click)(int x, int y);
    int (*right_down)(int x, int y);
    int (*right_up)(int x, int y);
    void (*drag_view)(int dx, int dy);
    bool (*in_hit_rect)(int x, int y);   // inside the graph's hit rectangle, bounds inclusive
    void (*cancel_rectangle_drag)();
};
extern GRAPH_POINTER_HANDLERS graph_pointer_handlers;

// The menu logo.
bool load_logo_bitmap(bool test_flag);
