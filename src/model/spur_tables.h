// The spur and measurement-floor tables of a slot (one pair for PM, one for AM).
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

  void reset();
  bool is_flattened(int index) const;  // the entry lies inside a flattened segment
};

struct FLOOR_TABLE {
  double level_dBc[MAX_PAM_FLOOR_ENTRIES];
  double offset_Hz[MAX_PAM_FLOOR_ENTRIES];
  int count;   // |count| entries; the sign is a flag of the writer

  void reset();
};
