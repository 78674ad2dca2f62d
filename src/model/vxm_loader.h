// Loading measurement files into the slots: each load runs on a ".VXM loader thread" of its
// own, so the program stays live while a large file is read.
#pragma once

#include "core/reporting.h"

#include <memory>

class SOURCE;

// The report group of loads started together (files opened at once): each load holds it until
// its thread has ended, so the group closes after the last of their reports.
using LOAD_REPORTS = std::shared_ptr<REPORT_GROUP>;

// Loads the file into the first free slot. announce: status "Loaded %s" at the end of a
// successful load. The slot is given through plot when not null; the load reports within the
// group when one is given. False, reported, when no slot is free, the path is too long or no
// thread can be started.
bool start_vxm_loader(const char* path, bool announce, SOURCE** plot = nullptr, const LOAD_REPORTS& reports = nullptr);

// The first slot that is free for a new plot; null, after the "Too many plots" warning, when
// every slot is in use.
SOURCE* free_plot_slot();
// The same without a word: null when every slot is in use.
SOURCE* first_free_plot_slot();

// Closes and resets the plot and starts loading the file into it (command 1). The caller has
// checked that the plot is free.
bool load_vxm_into(SOURCE& plot, const char* path, bool announce, const LOAD_REPORTS& reports = nullptr);

// The loader thread's body: reads the plot's file and ends in state 5 (loaded), 6 (truncated)
// or 8 (failed or aborted). Returns 1.
int vxm_loader_thread(SOURCE* plot);

// For every file matching the pattern in the folder (the current folder when null): mode 0
// starts a load (announce off) and stops at the first load that cannot be started; the loads
// report within the given group, else within one of their own. Mode 1 deletes the file. Sets
// redraw_request.
void load_matching_files(const char* folder, const char* pattern, int mode, const LOAD_REPORTS& reports = nullptr);
