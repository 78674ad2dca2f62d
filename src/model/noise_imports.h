// Outside noise files read into an empty slot: the binary result files of the HP 3048A
// phase-noise system and .PNP phase-noise plot text files. Each import works on data of its own
// call, so imports may run on several threads at once.
#pragma once

#include <string>
#include <vector>

inline constexpr int MAX_PNP_POINTS = 2048;   // points per decade, trace and overlap alike
inline constexpr int MAX_PNP_DECADES = 20;
inline constexpr int PNP_TEXT_SIZE = 1024;

struct PNP_DECADE {
  double frequency[MAX_PNP_POINTS];
  double level[MAX_PNP_POINTS];
};

struct PNP_SPUR {
  double frequency;
  double dBc;
  double half_width;
};

struct PNP_FLOOR_POINT {
  double frequency;
  double level;   // dBc/Hz
};

// The parse result of one .PNP file.
struct PNP_DATA {
  std::string path;
  char title[PNP_TEXT_SIZE];        // CAP
  char date_text[PNP_TEXT_SIZE];    // VXM
  char instrument[PNP_TEXT_SIZE];   // IMO
  char irv_text[PNP_TEXT_SIZE];     // IRV
  char elp_text[PNP_TEXT_SIZE];     // ELP, the duration

  int first_decade, last_decade;    // DRG
  double min_offset, max_offset;    // 10^first and 10^(last + 1)
  double min_level, max_level;      // over the trace points

  int dcc, ovc;                     // current trace- and overlap-point counts
  int n_trace_points[MAX_PNP_DECADES];
  int n_overlap_points[MAX_PNP_DECADES];
  std::vector<PNP_DECADE> trace;    // MAX_PNP_DECADES each
  std::vector<PNP_DECADE> overlap;

  double carrier_hz, carrier_dBm;   // CAR
  double ref_hz, ref_dBm;           // RAF
  bool has_raf;
  double ncf;                       // dB added to every later trace level
  double eif;                       // Hz; below 0 when absent
  // Kept, not used by the import.
  double mul, elo, vbf;
  int att, clp, sfl;
  bool att_seen, clp_seen;

  std::vector<PNP_SPUR> pm_spurs, am_spurs;                 // at most 300 each
  std::vector<PNP_FLOOR_POINT> pm_floor, am_floor;          // at most 4096 each

  // Zero everything, then the start values.
  void reset();
};

// Reads a .PNP file into the record. False when the file does not open (a path that is not a
// regular file is not opened for reading, and refusal then says what it is: ": it is a FIFO, not a
// regular file"), holds more than one trace (after an "Error" box), or has a count, decade or
// point number out of range.
bool parse_pnp(PNP_DATA* record, const char* path, std::string* refusal = nullptr);

// "day-Mon-year h:mm:ss AM" of a Julian day number with its fraction; empty for a day below 0
// or above 4,000,000. At most size - 1 characters.
char* julian_day_text(char* buffer, int size, double julian_day);
