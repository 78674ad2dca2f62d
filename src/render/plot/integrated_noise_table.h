// The integrated-noise traces of view P: each integrated figure of the selected plot whose legend
// field is shown is scaled onto the main Y axis and drawn over the graph, with a scale column of
// its own at the chart's right edge (the layout reserves int_noise_trace_count of them) holding
// its title, labels and a readout of the difference over the drag rectangle or the selection, or
// of the value under the pointer. The drawn traces go to the plot's integrated-noise export
// buffers.
#pragma once

class ARENA;
struct PLOT_STATE;

// One figure's range as drawn: lo .. hi padded by half a division, and the map of a figure value v
// onto the main Y axis, scale x v + shift.
struct INT_NOISE_SCALE {
  double lo;
  double hi;
  double scale;
  double shift;
};

// The figure range min .. max padded for k divisions of the main axis (a positive lower end stays
// at or above 0) and mapped onto it; false when the range is narrower than 1e-30.
bool int_noise_scale(double min, double max, int divisions, INT_NOISE_SCALE* out);

// Draws the shown figures of the selected plot under its slot lock (view P with a valid graph,
// the PM group integrated); nothing when the arena cannot supply the arrays.
void draw_integrated_noise_table(PLOT_STATE* ps, ARENA& arena);
