// Commands that change a loaded measurement in place: detrending, the notch filter, flattening
// and deleting stretches of the phase record, and undoing such edits. Each acts on the selected
// plot, reports refusals as user errors and leaves the plot unchanged when it refuses. Main
// thread.
#pragma once

#include <vector>

#include "platform/dsp/biquad.h"

class SOURCE;

void remove_phase_trend_command();
void remove_frequency_trend_command();
void remove_quadratic_trend_command();
void notch_filter_command();
void flatten_phase_selection();
void delete_phase_selection();
void undo_edit();

// The notch filter over n values: run forward and backward, each on the data less a straight
// line from its starting end, and blended so that every output weighs the forward result by
// k/(n-1) and the backward one by (n-1-k)/(n-1). out receives the n results. n >= 3.
void notch_filter_values(const double* x, int n, const DSP_BIQUAD& design, std::vector<double>& out);

// The record edits' checks in order: a plot selected, a phase record, the plot visible; a
// refresh thread is stopped first. Reports the first refusal and returns null.
SOURCE* editable_selected_plot();
// Under the plot's lock: false, reported, while the plot's owner still has a thread.
bool refuse_while_thread_runs(const SOURCE& plot);
// After a record edit: the plot is marked unsaved and its statistics are recomputed.
void finish_record_edit(SOURCE& plot);
