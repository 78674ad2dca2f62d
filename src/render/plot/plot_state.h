// PLOT_STATE: everything the plot window keeps between and during frames. One static instance
// (plot_state) lives for the whole process; every frame renderer, chart-layer drawer and graph
// mouse handler takes a pointer to it first. Main thread only; nothing in it is locked.
//
// PLOT_TRACES is the render block of one measurement slot, indexed by slot (not by display
// position). Only its owned buffers survive from frame to frame; the rest is rebuilt every frame
// under the slot's lock by the trace preparation, into the block and the frame arena.
#pragma once

#include "core/arena.h"
#include "core/indexed_table.h"
#include "core/zeroed_storage.h"
#include "model/noise_group.h"
#include "model/source.h"
#include "render/plot/trace_blocks.h"

#include <cstddef>
#include <cstdint>

inline constexpr int RENDER_ARENA_SIZE = 0x4000000;   // 64 MB per frame
inline constexpr int LABEL_BUFFER_SIZE = 1024;
inline constexpr int MAX_CHART_WIDTH = 2560;          // the chart never gets wider
inline constexpr int MAX_DEV_TRACES = 3;              // own, and the two components of a cross plot
inline constexpr int MAX_HAT_POINTS = 4096;
inline constexpr int HAT_LABEL_SIZE = 64;
inline constexpr int MASK_TEXT_SIZE = 32;
inline constexpr int MAX_FREQ_AVERAGES = 20;
inline constexpr int N_INT_NOISE_FIELDS = 5;
inline constexpr int DECADE_UNSET_LO = 0x7FFFFFFF;    // decade extents before the first value
inline constexpr int DECADE_UNSET_HI = static_cast<int>(0x80000001u);

// Indexes of PLOT_STATE::colors, the COLOR_* settings in their key order. A trace colour is
// picked by display position (0-8), not by slot.
enum PLOT_COLOR {
  PC_TRACE_1 = 0,   // .. PC_TRACE_1 + 8
  PC_WINDOW_BKGND = 9,
  PC_CHART_LIGHT_LINE,
  PC_CHART_DARK_LINE,
  PC_TRACE_BKGND,
  PC_LIN_TRACE_BKGND,
  PC_MAJOR_LOG_SCALE,
  PC_MINOR_LOG_SCALE,
  PC_STATUS_LINE_BKGND,
  PC_CURSOR_QUERY,
  PC_TABLE_HEADER_BKGND,
  PC_TABLE_BKGND,
  PC_TABLE_INNER_BORDER,
  PC_TABLE_BORDER,
  PC_TABLE_HEADER_BORDER,
  PC_TAG_FRAME,
  PC_SPOT_CURSOR,
  PC_INTEGRATE_CURSOR,
  PC_STATUS_LINE_BORDER,
  PC_OUTER_GRAT_FRAME,
  PC_TRIANGLE_CURSOR,
  PC_SELECTION_1,
  PC_SELECTION_2,
  PC_BLACK_TEXT,
  PC_WHITE_TEXT,
  PC_STATUS_TEXT,
  PC_PROMPT_LABEL,
  PC_LABEL_TEXT,
  PC_ALERT_TEXT,
  PC_MASKS_BKGND,
  PC_MASK_1_FGND,   // .. PC_MASK_1_FGND + 4
  PC_AUX_1 = 43,    // .. PC_AUX_1 + 7
  N_PLOT_COLORS = 51
};

// Bits of PLOT_TRACES::noise_flags.
inline constexpr int NOISE_SPECTRUM = 0x02;
inline constexpr int NOISE_AM = 0x08;
inline constexpr int NOISE_IMAG_PM = 0x10;
inline constexpr int NOISE_PM = 0x20;
inline constexpr int NOISE_IMAG_AM = 0x40;
inline constexpr int NOISE_ANY = 0xFC;

// Trace style bits (SOURCE trace style, copied into PLOT_TRACES::style each frame).
inline constexpr unsigned STYLE_SOLID = 0x1;
inline constexpr unsigned STYLE_HATCHED = 0x2;
inline constexpr unsigned STYLE_HEAVY = 0x4;
inline constexpr unsigned STYLE_LIGHT = 0x8;
inline constexpr unsigned STYLE_INTERPOLATE = 0x10;
inline constexpr unsigned STYLE_MARK_POINTS = 0x20;
inline constexpr unsigned STYLE_DASHED = 0x40;
inline constexpr unsigned STYLE_MEDIUM = 0x80;
inline constexpr unsigned STYLE_NO_FLOOR = 0x10000;
inline constexpr unsigned STYLE_NO_SEC = 0x20000;

// The linear trace of views p, w and f.
struct LIN_TRACE {
  const double* x;      // time, s
  const double* y;      // phase difference (s) or frequency
  int n;                // points
  double y_min, y_max;
  double first_value;   // subtracted for zero-based display
  double x_first, x_last;   // times of the first and the last point
  int sx0, sx1;         // selected index range, 0 <= sx0, sx1 < n
  int vx0, vx1;         // visible index range (zoom or whole record)
  // Per graph column of the frame (arena arrays of graph_width entries, DBL_MAX where empty): the
  // smallest and largest value (raw or N-point average) of the points falling into the column.
  double* col_min;
  double* col_max;
  int n_columns;
  // Statistics of the selected range (selection_sum_mean, selection_slope) and the fitted line.
  bool fit;
  double sum, mean, half_span, slope;
  double fit_y0, fit_y1;   // the least-squares line at sx0 and sx1
  double fit_x0, fit_x1;   // the times of sx0 and sx1
  bool spot_valid;
  double spot_value;       // value at INI_spot_time
};

// One deviation trace set: a window per entry (the current one and its history windows), built in
// the frame arena by build_xdev_trace.
struct XDEV_TRACE_SET {
  double** tau;
  double** deviation;
  double** error_bar;   // error-bar factor per point
  int* count;
  int* style;
  int n_windows;
  int current;          // the window being filled
};

// A range of the graph in data units, with the units per pixel.
struct GRAPH_RANGE {
  double x0, x1, y0, y1;
  double x_step, y_step;
};

struct PIXEL_RECT {
  int x0, y0, x1, y1;
};

// One stage of the noise record as the frame sees it, in stage order.
struct NOISE_STAGE_VIEW {
  int stage;
  bool enabled;
  const double* first_offset;   // the stage's first visible offset (slot data, read under lock only)
  double lowest_offset;         // its visible offsets, copied
  double highest_offset;
  int averages;                 // correlations averaged
  double* pm;                   // visible PM values with the gain added (arena), null when absent
  double* am;
};

// One entry of the frequency averaging table of view f.
struct FREQ_AVERAGE {
  double tau;    // averaging time, s
  int points;    // m = round(tau / tau0)
  double freq;   // average frequency over the last tau ending at sx1
};

struct PLOT_TRACES {
  // Owned render buffers: survive frames, only grow, freed at exit.
  double* render_buffer[2];
  int render_capacity;   // points
  // Block summaries of a long linear trace, kept while its record's data stays the same.
  TRACE_BLOCKS blocks;

  LIN_TRACE LIN;
  XDEV_TRACE_SET dev[MAX_DEV_TRACES];
  int n_dev_traces;
  int history;            // history traces of the plot shown this frame
  int bin_density;
  bool dev_ready;         // build_xdev_trace filled a trace
  bool autoscale_noise;
  bool autoscale_deviation;

  // Noise data.
  NOISE_GROUP XPN;
  NOISE_GROUP XAM;
  NOISE_PLOT noise;       // per-plot inputs and figures of the noise arithmetic
  int n_stages;
  NOISE_STAGE_VIEW* stages;   // arena, sorted by first visible offset
  int* FPN_base;              // arena, per stage: first bin of the visible range
  int* FPN_cnt;               // arena, per stage: bins of the visible range
  int total_bins;
  // Raw-channel traces of the noise view while INI_show_raw_opts is on: per raw channel its PM
  // (view P) or AM (view A) values at the concatenated offsets of the view's group, gain added,
  // DBL_MAX where a stage lacks the column; arena. Null and 0 otherwise.
  double** raw_values;
  int n_raw_channels;

  // Per-frame flags and figures.
  int display_position;
  uint32_t color;          // trace colour of its display position
  unsigned style;
  int noise_flags;
  bool is_cross;
  bool noise_present;
  bool spectrum_shown;
  bool int_noise;          // integrated noise wanted
  bool noise_view;
  bool am_overlay;
  bool imag_shown;
  bool show_slopes;
  bool show_segments;
  bool has_spectrum;
  bool cross_trace;        // the shown array is a cross ADEV with its two components
  double input_freq;
  double ref_freq;
  double dut_freq;
  double jitter_ref_freq;
  double enbw;
  double spur_min_hz;
  double tau0;
  int x_lo_decade, x_hi_decade;
  int y_lo_decade, y_hi_decade;
  double x_min, x_max;     // linear X range (view F)
  double y_min, y_max;
  char mask_margin_text[MAX_MASK_RESULTS][MASK_TEXT_SIZE];
  char mask_result_text[MAX_MASK_RESULTS][MASK_TEXT_SIZE];
  FREQ_AVERAGE freq_avg[MAX_FREQ_AVERAGES];
  int n_freq_avg;

  // Per graph column: the value the noise drawers drew (DBL_MAX where none); arena.
  double* column_value;
  int n_columns;

  // Zero every field after the owned buffers.
  void clear();
};

// One source of the N-cornered hat.
struct HAT_SOURCE {
  double tau[MAX_HAT_POINTS];
  double sigma[MAX_HAT_POINTS];
  int count;
  uint8_t display_option;   // the deviation-autoscale byte of the plot it came from
  char label[HAT_LABEL_SIZE];
};

struct PLOT_STATE {
  PLOT_STATE();
  // Leaves the traces' fields as the storage holds them (zero), so no page of them is touched.
  explicit PLOT_STATE(ZEROED_STORAGE);
  ~PLOT_STATE();
  PLOT_STATE(const PLOT_STATE&) = delete;
  PLOT_STATE& operator=(const PLOT_STATE&) = delete;

  PLOT_TRACES traces[MAX_SOURCES];

  // N-cornered hat, rebuilt every frame.
  bool cross_adev_shown;
  bool hat_active;
  int hat_pair_count;
  int hat_points;          // 0x7FFFFFFF before the first pair, never above MAX_HAT_POINTS
  int hat_bin_density;     // -1 before the first pair
  double hat_tau0;         // -1.0 before the first pair
  int hat_source_count;
  INDEXED_TABLE<HAT_SOURCE> hat_sources;
  PLOT_TRACES* hat_pairs[MAX_SOURCES][MAX_SOURCES];

  uint32_t colors[N_PLOT_COLORS];
  uint32_t pale_colors[N_PLOT_COLORS];    // luma x 5: faded history, hidden legend rows, floors
  uint32_t pale2_colors[N_PLOT_COLORS];   // luma x 3: min-max envelopes of the phase views

  // Graph interaction state (mouse and keyboard handlers write it; the frame reads and resets).
  PIXEL_RECT hit_rect;                  // graph_pane widened by 24 on every side, frame pixels
  bool int_noise_any;
  bool int_noise_shown[N_INT_NOISE_FIELDS];   // Rads, Degs, Jitter, SSB C/N, Residual FM
  int zoom_view;                        // view letters, '0' when none
  int select_view;
  int latch_view;
  uint8_t view_changed;
  int drag_mode;                        // 0 idle, 1 pressed, 2 with Ctrl, 3 Ctrl-click armed, 4 dragging
  bool zoom_box;                        // Shift was held when the rectangle was last updated
  PIXEL_RECT drag_rect;                 // graph_pane pixels
  int drag_press_y;
  GRAPH_RANGE zoom;
  double noise_sel_x0, noise_sel_x1;    // noise-view selection, offsets in Hz
  double noise_sel_y_press, noise_sel_y_release;
  GRAPH_RANGE selection;
  double latched_y_min, latched_y_max;
  PIXEL_RECT selection_px;

  // Layout results of the frame.
  int side_table_x;
  int right_table_x;
  int overlay_top;
  bool side_table;
  bool legend_overflow;

  char label_buffer[LABEL_BUFFER_SIZE];

  bool graph_valid;
  int aux_trace_count;
  int int_noise_trace_count;
  bool spot_cursor_active;
  bool zero_based;

  // The memory of every frame's ARENA, aligned for any type like the blocks frame_alloc hands out.
  alignas(std::max_align_t) char render_arena_block[RENDER_ARENA_SIZE];

  // The hat state as at construction and at the start of every frame.
  void reset_hat();
};

// Makes both owned render buffers hold at least points doubles. On failure reports "Insufficient
// memory to render trace data -- close one or more plots" and leaves both null, capacity 0.
bool grow_render_buffers(PLOT_TRACES* t, int points);

// The one instance; its destructor runs destroy_plot_state at exit.
extern PLOT_STATE plot_state;

// Frees the hat table's block and every block's render buffers (null, capacity 0).
void destroy_plot_state(PLOT_STATE* ps);

// Copies the 51 COLOR_* settings (under app_lock) and derives pale_colors and pale2_colors.
void refresh_plot_colors(PLOT_STATE* ps);
// The pale form of an ARGB colour: its luma multiplied by factor (at most 255), opaque.
uint32_t pale_color(uint32_t argb, int factor);

// The frame arena over render_arena_block ("render_source_list"), released at every exit of the
// frame. Temporary arrays come from frame_array, which returns null (and marks the frame's arena
// exhausted) instead of stopping the program when the request does not fit; a caller that gets
// null draws nothing more and returns. Code that hands the arena to functions allocating with
// ARENA::alloc first asks frame_room for the bytes they take.
class FRAME_ARENA : public ARENA {
 public:
  explicit FRAME_ARENA(PLOT_STATE* ps);
};
bool frame_room(ARENA& arena, int64_t bytes);
void* frame_alloc(ARENA& arena, int64_t bytes);
template <class T>
T* frame_array(ARENA& arena, int64_t count)
{
  return static_cast<T*>(frame_alloc(arena, count * static_cast<int64_t>(sizeof(T))));
}
// Bytes of render_arena_block that a frame may use: RENDER_ARENA_SIZE unless a test lowers it.
extern int render_arena_limit;
// Set by a refused frame_alloc; cleared when a frame starts.
extern bool frame_arena_exhausted;

// Frame-wide values shared by the drawers.
extern int hovered_row;          // display position of the legend row under the pointer, -1
extern bool debug_overlay;
