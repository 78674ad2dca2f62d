// The column of tables at the right of the chart (from side_table_x to right_table_x on
// overlay_pane): the box, header and banded rows every one of them shares, and the tables of the
// deviation, phase and frequency views drawn from the frame's fitted lines and averages: the
// selected plot's "Sigma(Tau)" table, the origin and slope (p, w) or drift (f) of every drawn
// plot's selected range, and the frequency averaging table of view f.
#pragma once

#include <cstdint>

struct PLOT_STATE;

// A table of the column: its box from y to end, the rows that fit, and the pitch of its rows.
struct SIDE_TABLE {
  int y;        // top
  int end;      // bottom
  int rows;     // rows shown; -1 when not even the header fits
  bool cut;     // rows were dropped: the last row shown holds " . . . "
  int pitch;
};

// One text of a header or row, column in main_font_px from side_table_x.
struct SIDE_CELL {
  int column;
  const char* text;
};

// The rows of n that fit below y in overlay_pane (dropping rows while the table would end within
// three pitches of the pane's bottom).
SIDE_TABLE fit_side_table(int y, int n);
// The y below the table, where the next one starts.
int side_table_bottom(const SIDE_TABLE& t);
// The box in COLOR_CHART_DARK_LINE (COLOR_WHITE_TEXT in high contrast) with its header cells in
// COLOR_BLACK_TEXT one pitch below the top.
void draw_side_table_frame(const PLOT_STATE* ps, const SIDE_TABLE& t, const SIDE_CELL* header, int n_header);
// Row r: a COLOR_CHART_LIGHT_LINE stripe on even rows, the cells (or the dots of a cut table's
// last row) in the colour, then the table's outline again.
void draw_side_table_row(const PLOT_STATE* ps, const SIDE_TABLE& t, int r, const SIDE_CELL* cells, int n_cells,
                         uint32_t colour);

// The tables of the deviation, phase and frequency views from overlay_top down (INI_table on and
// the graph valid), which then moves below them, so the progress lines of the column start there;
// nothing in other views.
void draw_side_tables(PLOT_STATE* ps);
