// Joining the two single-channel plots of one cross measurement into one two-record plot; the
// main loop offers every idle single-record plot of channel 0 with a cross ID. Main thread.
#pragma once

class SOURCE;

// Takes the phase record of the first channel-1 plot with the same cross ID and record length as
// the plot's second record. False when the plot does not qualify or the merge failed (reported);
// true otherwise, also when no partner was found.
bool merge_cross_records(SOURCE* plot);
