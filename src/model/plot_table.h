// The order in which the loaded plots are shown and which one is selected. Slot indexes live in
// display_order; INI_selected_source is a display position. Only positions 0 to loaded-1 hold
// plots ("loaded" is the number of slots in use); later entries are left over and never read as
// plots. Main thread: only it changes the in-use flags and the order, so reading them takes no
// lock.
#pragma once

#include "model/source.h"

inline constexpr int WINDOW_TITLE_SIZE = 389;

// Entry p is the slot index of the plot shown at display position p; start-up sets 0 to 8.
extern int display_order[MAX_SOURCES];

// The window title a script set; empty when none. While it is set the renderer shows it and
// closing the last plot leaves it in place.
extern char custom_window_title[WINDOW_TITLE_SIZE];

int count_loaded_sources();
// The lowest slot not in use and not still held by a worker that ignored a stop; -1 when none.
int first_free_source_slot();
// The position whose entry is the slot's index (all nine entries searched); -1 when absent.
int display_position_of_source(const SOURCE* plot);
// The plot at the position; null when the position is outside 0 to loaded-1. The slot index is
// stored through slot when given.
SOURCE* source_at_display_position(int position, int* slot = nullptr);
// As source_at_display_position, and null when the plot is not drawn: in browse mode unless it
// is the selected one, in overlay mode when its visible flag is clear.
SOURCE* visible_source_at_display_position(int position, int* slot = nullptr);
// The plot at INI_selected_source, or null.
SOURCE* selected_source(int* slot = nullptr);
// Selects the position, clamped into 0 to loaded-1 (0 when nothing is loaded).
void select_source_position(int position);
// Puts a plot that has just taken a free slot at the end of the order and selects it. Call it
// before or after the plot's in-use flag is set.
void place_new_plot(const SOURCE& plot);
// Closes the plot (stopping a thread that runs in it), takes it out of the display order and
// keeps the selection in range. False when the plot is not in the order.
bool close_plot_in_order(SOURCE* plot);
// Tells every thread that serves a slot (a run, a load, a recompute) to stop, without waiting for
// any: they then end together, and each stop that follows waits only for what is left of its own.
// The number of threads told.
int tell_threads_to_stop();
// Stops every run that still has a thread, all told at once, and waits for each as a stop does;
// a thread that does not end in time is left lingering in its slot.
void stop_all_runs();
// The same with a bound: all told at once, the runs have wait_ms on the steady clock in all to
// end, and each that has not ended by then is given up at once, keeping the points it holds.
void stop_all_runs_within(uint32_t wait_ms);

inline int slot_index(const SOURCE& plot) { return static_cast<int>(&plot - sources); }
