// The legend table under the chart: one row per loaded plot in display order and one column
// per shown legend field. Headers come from the legend fields (the spot and integrated-noise
// headers carry the cursor positions), cells from the plot's attributes and from the figures the
// frame computed. Rows are coloured like the traces; the row under the pointer is reported to
// the mouse handling (hovered_row). Main thread, inside a frame.
#pragma once

#include "model/source.h"
#include "render/plot/legend_cells.h"
#include "render/plot/legend_fields.h"

#include <cstdint>
#include <vector>

struct PLOT_STATE;

// A padded cell: three blanks, the text, a blank, "(Unsaved)" and three blanks.
inline constexpr size_t LEGEND_PADDED_CELL_SIZE = LEGEND_CELL_SIZE + 20;
inline constexpr size_t LEGEND_HEADER_SIZE = 1024;

struct LEGEND_COLUMN {
    char name[LEGEND_HEADER_SIZE];     // the field's name, the attribute its cells show
    char header[LEGEND_HEADER_SIZE];
    int width;      // pixels: the widest of header and cells, then as much of it as the window leaves
    bool cut;       // narrower than its texts, which are shortened with "…"
    int left;       // x of the first and last pixel
    int right;
    uint32_t colour;   // of the header
};

struct LEGEND_ROW {
    int32_t slot;
    int32_t position;   // display position
    uint8_t drawn;      // the plot is drawn: its row in the trace colour, else the pale one
    char* cells;        // legend_column_count padded cells of LEGEND_PADDED_CELL_SIZE bytes
    const char* cell(int column) const { return cells + static_cast<size_t>(column) * LEGEND_PADDED_CELL_SIZE; }
    char* cell(int column) { return cells + static_cast<size_t>(column) * LEGEND_PADDED_CELL_SIZE; }
};

// The frame's table: its columns, its rows (legend_row_count of them) and where it was drawn.
struct LEGEND_TABLE {
    std::vector<LEGEND_COLUMN> columns;   // grown, never shrunk: no allocation in a steady frame
    int column_count = 0;
    // The column of each specially filled field, -1 when it is not a column: taken with the
    // column names under app_lock, so a rebuild of the fields by a loader thread cannot change
    // the frame's columns while its rows are filled.
    int field_column[LEGEND_FIELD_COUNT] = {};
    LEGEND_ROW rows[MAX_SOURCES] = {};
    int row_count = 0;
    std::vector<char> cell_storage;
    int x0 = 0, x1 = 0;   // table edges
    int top = 0, header_bottom = 0, bottom = 0;
};
extern LEGEND_TABLE legend_table;

// Headers and rows of the frame: the column tables copied under app_lock, every loaded plot's row
// filled under its slot lock. In views P and A also hands the drawn noise trace to the plot's
// visible-trace buffer for the noise export.
void build_legend_table(PLOT_STATE* ps);

// Draws the table below the chart, centred in the window; legend_height is the height the frame
// reserved for it. A table wider than the window is fitted to it: the widest columns (never the
// mask columns) are narrowed alike until the rest fits, and their headers and cells are shortened
// with "…". frame_flags bit 0x02 marks the selected plot's row with a triangle. Sets hovered_row
// for the pointer at (mouse_x, mouse_y) in client coordinates and ps->legend_overflow when
// anything was cut or the table is still wider than the window.
void draw_legend_table(PLOT_STATE* ps, int legend_height, int frame_flags, int mouse_x, int mouse_y);
