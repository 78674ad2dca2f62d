// Commands on the plot list: selection, order, browse and overlay modes, closing plots (with
// the unsaved-data questions), deleting a plot's file, and the plot-level operations that the
// script engine and the acquisition host call when runs or scripts end. Main thread.
#pragma once

#include <string>
#include <vector>

#include "model/plot_table.h"

struct SCRIPT_SLOT;

void select_next_plot();
void select_previous_plot();
void move_plot_up();
void move_plot_down();
void set_browse_mode();
void set_overlay_mode();
void toggle_script_console();

// Closes one plot. verb completes the question asked when the plot holds unsaved data
// ("close this plot", "exit", ...); null closes without asking. False when there is no plot,
// the answer was No or the plot is not in the display order.
bool close_source(SOURCE* plot, const char* verb);
bool close_source_at(int position, const char* verb);
void close_plot_command(int position);
// Asks once about every unsaved plot when the unsaved-data warning is on; false on No.
bool confirm_discard_unsaved(const char* verb);
bool close_all_plots(const char* verb);

// Asks, deletes the file of the plot at the position and closes every plot loaded from it; a
// plot without a file is closed instead.
void delete_selected_plot_file(int position);
// Deletes the file and closes, without asking, every plot whose path names it. False, reported,
// when the file could not be deleted; the plots then stay.
bool delete_plot_file(const std::string& path);

// Stops every running acquisition; the plots of runs that failed or were aborted are closed.
void close_failed_acquisitions();
// Stops the owner's run and returns its final state; a failed run (8) is closed when close is
// set.
int query_acquisition_state(SOURCE& plot, bool close);
// Detaches the script from every plot it is bound to; returns the number of plots detached.
int unbind_script_from_sources(SCRIPT_SLOT* script);
// Asks for an HP 3048A result file or a .PNP plot file (by its extension) and imports it into a
// free slot as a new, unsaved, selected plot. A failed import leaves the slot free.
void import_noise_file();

// Expires the axis hysteresis and recomputes the extents of every loaded plot.
void refresh_all_sources();

// The script engine's dispatch of pending plot events, run before the plots of a failed run
// are closed; installed by the engine, null while there is none.
extern void (*script_event_dispatcher)();

// The file paths of the loaded plots in display order, each whole (empty for a plot without a
// file). The source of the settings file's plot list.
std::vector<std::string> loaded_plot_paths();
