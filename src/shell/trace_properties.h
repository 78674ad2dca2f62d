// The trace properties dialog: edits one plot's attributes (captions, stability, spectrum and
// noise settings) and afterwards truncates, rescales or decimates its phase record as asked.
// Main thread.
#pragma once

#include <memory>

class KVBASE;
class PHASE_RECORD;
class SOURCE;
struct UiDialog;

// The command: the dialog on the plot at the display position, and its result applied.
void edit_trace_properties(int position);

// The dialog's store: a copy of the plot's attributes with the fields bound to their controls.
// count: the points of record 0 (0 without one).
void build_trace_property_store(const SOURCE& plot, KVBASE& store, int count, bool busy);
// Runs the dialog on the store; true when closed with OK (the store then holds the entries).
bool run_trace_properties_dialog(KVBASE& store);
// The rules by which some controls follow others.
void update_trace_property_controls(UiDialog* dialog);
// Applies a store that the dialog accepted to the plot, after the questions it asks.
void apply_trace_properties(SOURCE& plot, KVBASE& store, int old_count, bool busy);

// Keeps every k-th point (0, k, 2k, ... of those stored) of each record, at the new sample
// interval. The new records are made before the old ones go, so a failure (reported) leaves
// the plot and its data as they were. False on failure.
bool decimate_phase_records(SOURCE& plot, int k, double new_t0);
// Makes the records of a decimation; replaceable, so a failed allocation can be shown.
using PHASE_RECORD_MAKER = std::unique_ptr<PHASE_RECORD> (*)(double t0, int capacity);
extern PHASE_RECORD_MAKER make_decimated_record;
