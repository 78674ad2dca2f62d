// The auxiliary traces of the selected plot in the phase and frequency views: each trace drawn
// over the graph in its own scale (ten divisions of its span per division around its centre) and
// a column of its own right of the chart (the layout reserves aux_trace_count of them) with its
// name, scale labels and a readout. The column under the pointer is highlighted and becomes the
// hovered trace, which the mouse can drag (its centre), hide (right button) and step (wheel).
#pragma once

class ARENA;
struct AUX_PIXEL_SCALE;
struct PLOT_STATE;

// The aux traces the layout makes room for: those of the selected plot in the phase and
// frequency views with the traces shown in debug or development mode; 0 otherwise.
int aux_trace_columns_wanted(int view);

// The linear Y axis as the aux traces' pixel mapping sees it.
AUX_PIXEL_SCALE aux_pixel_scale();

void draw_aux_traces(PLOT_STATE* ps, ARENA& arena);
