// The spur and measurement-floor tables of a slot (one pair for PM, one for AM). Plug-ins write
// them in place and set the counts; every reader takes the count through entries(), which keeps
// a bad count inside the table, and every writer that adds entries asks for room first.
#pragma once

inline constexpr int MAX_PAM_SPUR_ENTRIES = 300;
inline constexpr int MAX_PAM_FLOOR_ENTRIES = 4096;
inline constexpr int SPUR_LABEL_SIZE = 32;

// A "(Flattened)" entry marks a flattened segment: its offset holds the negated centre and its
// widths the half-spans below and above the centre.
inline constexpr const char* FLATTENED_SPUR_LABEL = "(Flattened)";

struct SPUR_TABLE {
  int count;
  double level_dBc[MAX_PAM_SPUR_ENTRIES];
  double offset_Hz[MAX_PAM_SPUR_ENTRIES];
  double lower_width_Hz[MAX_PAM_SPUR_ENTRIES];
  double upper_width_Hz[MAX_PAM_SPUR_ENTRIES];
  double lower_noise_dBc[MAX_PAM_SPUR_ENTRIES];
  double upper_noise_dBc[MAX_PAM_SPUR_ENTRIES];
  char* label[MAX_PAM_SPUR_ENTRIES];   // each points at its own label_text from reset on
  char label_text[MAX_PAM_SPUR_ENTRIES][SPUR_LABEL_SIZE];
  int last_flatten;                    // entry added by the last flatten, -1 = none

  // Everything zero, count 0, no flatten to undo, every label pointer at its own buffer.
  void reset();
  // The same for a table whose bytes are all zero already, writing only what is not zero.
  void reset_zeroed();
  // The number of entries the table really holds: the count kept within 0 .. 300.
  int entries() const;
  // Whether n more entries fit beside those already held.
  bool has_room_for(int n) const;
  // Appends an entry (label cut to 31 characters, null for none); false when the table is full.
  bool add(double level, double offset, double lower_width, double upper_width,
           double lower_noise, double upper_noise, const char* text);
  // The entry's absolute offset lies inside a "(Flattened)" segment of this table.
  bool is_flattened(int index) const;
  // The entry has a level that can be shown (a finite number).
  bool has_level(int index) const;
  // The entry is a spur that the lists show: a level, a positive offset from spur_min_hz up to
  // highest_offset, outside every flattened segment.
  bool is_listed(int index, double spur_min_hz, double highest_offset) const;
};

struct FLOOR_TABLE {
  double level_dBc[MAX_PAM_FLOOR_ENTRIES];
  double offset_Hz[MAX_PAM_FLOOR_ENTRIES];
  int count;   // |count| entries; the sign is a flag of the writer

  void reset();
  // |count| kept within 0 .. 4096.
  int entries() const;
  bool negated() const { return count < 0; }
  bool has_room_for(int n) const;
  // Appends a point, keeping the sign flag; false when the table is full.
  bool add(double offset, double level);
};
