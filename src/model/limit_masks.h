// Limit masks: named sets of limit lines, one per measurement view (and spur flag), against
// which the graph judges every drawn plot. Masks come from text files in the Masks folder; the
// table keeps them in file order, and five selected-mask slots name the masks in use.
#pragma once

#include "core/dyn_array.h"

#include <cstdint>

inline constexpr int MAX_MASKS = 128;
inline constexpr int MAX_LIMIT_POINTS = 256;
inline constexpr int MASK_NAME_SIZE = 512;
inline constexpr int MASK_PATH_SIZE = 260;
inline constexpr int SUBMENU_NAME_SIZE = 256;
inline constexpr int MAX_SUBMENU_DEPTH = 7;
inline constexpr int MASK_SLOTS = 5;
inline constexpr int MASK_SLOT_NAME_SIZE = 1024;

struct LIMIT_LINE {
  int view;            // measurement view letter
  uint8_t spurs;       // a spur line
  int64_t delay_us;
  double min_x, min_y, max_x, max_y;
  double x[MAX_LIMIT_POINTS];
  double y[MAX_LIMIT_POINTS];
  uint8_t isolated[MAX_LIMIT_POINTS];
  double log_x[MAX_LIMIT_POINTS];   // log10 x on a logarithmic X axis, else 1
  double log_y[MAX_LIMIT_POINTS];   // log10 y on a logarithmic Y axis, else 1
  // Per segment i (point i to i + 1); all three 0 when the segment has no width.
  double slope_lin[MAX_LIMIT_POINTS];      // dy / dx
  double slope_loglog[MAX_LIMIT_POINTS];   // d log y / d log x
  double slope_logx[MAX_LIMIT_POINTS];     // dy / d log x
  int n;
};

struct MASK {
  char name[MASK_NAME_SIZE];
  uint8_t separator_before;
  char source_path[MASK_PATH_SIZE];
  char submenu[SUBMENU_NAME_SIZE];   // empty at the top level
  int submenu_depth;                 // 0 .. 7
  uint8_t shadowed;                  // a mask of this name came first from another file
  DYNARRAY<LIMIT_LINE> lines;

  // The line for a view letter and spur flag, or null.
  const LIMIT_LINE* line(int view, bool spurs) const;
};

class MASK_TABLE {
public:
  // Reads a mask file after the masks already held: true when the whole file was read without
  // error. A file that is missing is a failure only when report_missing is set; a file that does
  // not open for any other reason is always one. A path that is not a regular file, and a file
  // larger than 16 MiB, is refused without being read, and a read that fails or passes 16 MiB is
  // a failure too. A line too long ends the read where it passes the limit. Every failure is
  // reported with the file and the line or the reason; masks committed before it stay.
  bool load(const char* path, bool report_missing);
  // The first committed mask whose name equals this one without regard to case, or null.
  const MASK* find(const char* name) const;

  MASK masks[MAX_MASKS];
  int count = 0;   // committed masks, in file order; set to 0 before a full reload
};

// The program's mask table.
extern MASK_TABLE mask_table;

// load on the program's table.
bool load_masks(const char* path, bool report_missing);

// The five selected-mask slots are the settings INI_selected_mask, INI_selected_mask_1 ..
// INI_selected_mask_4 (each MASK_SLOT_NAME_SIZE characters); an empty name is a free slot.
using MASK_SLOT_NAMES = char* const[MASK_SLOTS];

// Empties each slot whose name no committed mask has; true when any slot was emptied.
bool validate_selected_masks(const MASK_TABLE& table, MASK_SLOT_NAMES names);
// The slot's name, the slot index clamped to 0 .. 4.
const char* selected_mask_name(MASK_SLOT_NAMES names, int slot);
// The first mask in table order named as the slot (without regard to case), or null.
const MASK* find_selected_mask(const MASK_TABLE& table, MASK_SLOT_NAMES names, int slot);

// The first line of the mask for the view letter; with xdev set in view 'a', a cross-ADEV line
// ('x') that comes first is taken as well.
const LIMIT_LINE* find_limit_line(const MASK& mask, int view, bool xdev);

// Margins of trace points against a line; DBL_MAX when the line does not cover the point. A
// trace starts with DBL_MAX as the previous x and y.
// A phase or frequency point at time a whose pixel column spans lo .. hi, against the envelope
// -line .. +line.
double mask_margin_linear(const LIMIT_LINE& line, double a, double lo, double hi);
// A deviation trace step from (a, c) to (b, e), on log-log axes: positive below the limit.
double mask_margin_loglog(const LIMIT_LINE& line, double a, double b, double c, double e);
// A noise trace step from (a, c) to (b, e): offsets on a log axis, levels in dB.
double mask_margin_loglin(const LIMIT_LINE& line, double a, double b, double c, double e);
