// The grids of the graph with their tick labels and the cursor lines that belong to them: a
// log-log grid for the deviation views, a linear grid for the phase, frequency and spectrum
// views and a log-frequency grid with a linear dB axis for the noise views. Lines go on
// graph_pane, labels on main_pane in main_font.
#pragma once

#include "render/views/axis_transforms.h"

struct PLOT_STATE;

// The painter of a view letter.
enum GRID_KIND {
    GRID_FREQUENCY = 0,      // P, A
    GRID_SPECTRUM = 1,       // F
    GRID_LOG_LOG = 2,        // M, a, h, m, t
    GRID_FREQUENCY_DIFF = 3, // f
    GRID_PHASE = 4,          // p, w
    GRID_NONE = 5,           // every other letter
};
GRID_KIND grid_kind(int view);

// Writes the text of an X tick value into the buffer of the given size; returns the buffer.
using GRID_LABEL_WRITER = char* (*)(double value, char* buffer, int size);

// X decades a .. b, Y decades c .. d.
void draw_log_grid(PLOT_STATE* state, int x_lo_decade, int x_hi_decade, int y_lo_decade, int y_hi_decade,
                   AXIS_TRANSFORM x_transform, AXIS_TRANSFORM y_transform);

// X from x_min to x_max in x_divisions, Y from y_min to y_max in y_divisions (at least one
// each). spot: the spot value of the view, snapped onto a grid line it covers while the spot
// follows the mouse.
void draw_linear_grid(PLOT_STATE* state, double x_min, double x_max, double y_min, double y_max, int x_divisions,
                      int y_divisions, AXIS_TRANSFORM x_transform, AXIS_TRANSFORM y_transform,
                      GRID_LABEL_WRITER x_label, const char* y_label_format, double* spot);

// X decades a .. b of offset, linear dB from y_min to y_max in y_divisions.
void draw_freq_grid(PLOT_STATE* state, int x_lo_decade, int x_hi_decade, double y_min, double y_max,
                    int y_divisions, AXIS_TRANSFORM x_transform, AXIS_TRANSFORM y_transform,
                    const char* y_label_format);

// The painter of the view with its arguments from the axis state; nothing for GRID_NONE.
void draw_view_grid(PLOT_STATE* state, int view, AXIS_TRANSFORM x_transform, AXIS_TRANSFORM y_transform);
