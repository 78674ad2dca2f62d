// Removal of narrow peaks (spurs) from a trace in dB.
#pragma once

extern "C" {

// Writes the trace without its spurs to out (which may be the trace itself). The baseline at
// each point is the running median over `window` points centred on it (fewer at the ends).
// A point more than threshold_dB above its baseline is a spur; its neighbours on either side
// belong to the same spur while they stand more than extend_dB above theirs. Spur points take
// the baseline's value; all others are copied. False for n < 1 or null arrays.
bool DSP_spur_filter(const double* trace, double* out, int n, int window, double threshold_dB,
                     double extend_dB);

}
