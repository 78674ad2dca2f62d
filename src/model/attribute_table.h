// The measurement attributes the program knows: names and one-line descriptions in their fixed
// order (the legend fields are built in the same order and show the descriptions as hover help),
// and the default and range texts of the deviation-graph settings.
#pragma once

#include <cstdint>

struct ATTRIBUTE_INFO {
  const char* name;
  const char* description;
};

inline constexpr int ATTRIBUTE_COUNT = 235;
extern const ATTRIBUTE_INFO attribute_table[ATTRIBUTE_COUNT];

// The eleven texts that follow the names, in their fixed order.
inline constexpr int ATTRIBUTE_LIMIT_TEXT_COUNT = 11;
extern const char* const attribute_limit_texts[ATTRIBUTE_LIMIT_TEXT_COUNT];

inline constexpr const char* BIN_DENSITY_MAX_TEXT = "100";        // smallest 1
inline constexpr const char* BIN_THRESHOLD_MAX_TEXT = "1000000";  // smallest 1
inline constexpr const char* TRACE_HISTORY_MAX_TEXT = "1000";     // smallest 1
inline constexpr const char* MAX_SIGMA_DEFAULT_TEXT = "1E-10";
inline constexpr const char* MIN_SIGMA_DEFAULT_TEXT = "1E-13";
inline constexpr const char* SIGMA_LIMIT_MAX_TEXT = "1E+6";
inline constexpr const char* SIGMA_LIMIT_MIN_TEXT = "1E-20";
inline constexpr const char* MAX_TAU_DEFAULT_TEXT = "1000";
inline constexpr const char* MIN_TAU_DEFAULT_TEXT = "1";
inline constexpr const char* TAU_LIMIT_MAX_TEXT = "1E+9";
inline constexpr const char* TAU_LIMIT_MIN_TEXT = "1E-9";

// "Input Precision" and "Ref Precision" count the decimals of a MHz that a frequency is rounded to
// for display (a negative count asks for the coarse display); they are taken within
// +-PRECISION_DIGITS_MAX, the most decimals an instrument display rounds to.
inline constexpr int PRECISION_DIGITS_MAX = 12;

// Attribute ids (the top eight bits are legend bits).
inline constexpr uint32_t ATTR_ID_GRAPH_LIMIT = 2;            // sigma and tau limits added by the slot
inline constexpr uint32_t ATTR_ID_MJD = 0xCD400000u;          // an "MJD" added by the slot
inline constexpr uint32_t ATTR_ID_SOURCE_LABEL = 0xEB000002u; // an added "Source A" or "Source B"
