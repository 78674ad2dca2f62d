// The noise record of a slot: phase-noise and AM-noise spectra in stages. Each stage is one FFT
// segment with its own bins, offset frequencies and visible bin range, and carries a PM column,
// an AM column and their measurement floors, plus optional raw per-channel columns. Plug-ins
// write the columns in place through the addresses that column() and raw_column() hand out.
#pragma once

#include <cstdint>
#include <vector>

class EXPORT_FILE;

// Column flags of the record.
inline constexpr int FPN_WHOLE_STAGE = 0x1;   // two-sided data: the whole stage is shown
inline constexpr int FPN_RAW_FRQ = 0x2;       // per raw channel and stage: frequency column
inline constexpr int FPN_RAW_PM = 0x4;        // per raw channel and stage: PM column
inline constexpr int FPN_PM = 0x8;            // per stage: PM column
inline constexpr int FPN_PM_FLOOR = 0x10;     // per stage: PM floor column
inline constexpr int FPN_AM = 0x20;           // per stage: AM column
inline constexpr int FPN_AM_FLOOR = 0x40;     // per stage: AM floor column
inline constexpr int FPN_RAW_AM = ~0x7F;      // any bit from 0x80 up: per raw channel AM column
inline constexpr int FPN_RAW_ANY = FPN_RAW_FRQ | FPN_RAW_PM | FPN_RAW_AM;   // any raw column
inline constexpr int FPN_ANY_PM = FPN_RAW_PM | FPN_PM | FPN_PM_FLOOR;       // any phase-noise column
inline constexpr int FPN_ANY_AM = FPN_AM | FPN_AM_FLOOR | FPN_RAW_AM;       // any AM-noise column

// Bounds on the counts a record accepts, so that a bad count from a file or a plug-in is refused
// instead of exhausting memory.
inline constexpr int FPN_MAX_STAGES = 65536;
inline constexpr int FPN_MAX_RAW_CHANNELS = 256;
inline constexpr int FPN_MAX_BINS = 1 << 24;

struct FPNREC {
  using COLUMN = std::vector<double>;

  int n_raw_channels = 0;
  int n_stages = 0;
  int flags = 0;
  std::vector<uint8_t> updated;        // per stage: holds data
  std::vector<int> averages;           // per stage: averages taken
  std::vector<int> n_points;           // per stage: bins
  std::vector<int> first_visible;      // per stage: visible bin range
  std::vector<int> last_visible;
  std::vector<COLUMN> offsets;         // per stage: offset of every bin in Hz
  std::vector<std::vector<COLUMN>> raw_frq, raw_pm, raw_am;   // [stage][raw channel]
  std::vector<COLUMN> pm, pm_floor, am, am_floor;             // [stage], in dB

  // Sets the counts and flags and makes the per-stage arrays, every stage empty. False when a
  // count is negative or beyond its bound, or memory runs out.
  bool alloc(int flags, int stages, int raw_channels);
  // Gives a stage its bins and visible range and makes its columns, zero-filled; the offsets are
  // copied when given. False for a stage outside the record, a bad bin count or no memory.
  bool alloc_stage(int stage, int bins, int first_visible, int last_visible, const double* offsets);
  // Frees every column and per-stage array; keeps the counts and the flags.
  void free();
  // Back to an empty record: no stages, no channels, no flags, no arrays.
  void clear();
  // Makes this record a copy of the source's leading updated stages (up to the first stage that is
  // not updated). False, with this record freed, when memory runs out.
  bool copy(const FPNREC& source);
  // Writes the record's section of a measurement file: the header and its leading updated
  // stages, nothing when stage 0 holds no data. A failed write shows when the file is committed.
  void write_text(EXPORT_FILE& file) const;
  // The leading updated stages: the ones a measurement file holds.
  int saved_stages() const;
  // Whether a measurement file holds noise points of this record, which its reader loads back: one
  // of the saved stages has bins (a stage of none is passed over).
  bool saves_points() const;

  // The stage column of one of FPN_PM, FPN_PM_FLOOR, FPN_AM, FPN_AM_FLOOR, or the stage's
  // offsets for flag 0; null when the stage or the column does not exist.
  double* column(int stage, int flag);
  const double* column(int stage, int flag) const;
  // A raw channel's column of FPN_RAW_FRQ, FPN_RAW_PM or FPN_RAW_AM; null when absent.
  double* raw_column(int stage, int channel, int flag);
  const double* raw_column(int stage, int channel, int flag) const;

  bool has_stage(int stage) const { return stage >= 0 && stage < static_cast<int>(n_points.size()); }
};

// The bins a stage of `bins` bins shows, from its first and last visible bin: a stage of a
// one-sided record (no FPN_WHOLE_STAGE) shows its upper half; with clip the visible range cuts
// it further. First bin, count and full span out; false when the range is empty or leaves the
// stage.
bool stage_visible_range(int bins, int first_visible, int last_visible, bool whole_stage, bool clip, int* first,
                         int* count, int* span);
