// The ten script slots of the process: one record per running script. The script engine fills
// and clears them as scripts start, bind to plots and end; the measurement model only reads
// them and drops bindings to a plot that goes away.
#pragma once

#include <cstdint>

#include "core/kv_store.h"

class SOURCE;
struct SCRIPT_CONTEXT;   // the engine's context of one script

inline constexpr int MAX_SCRIPT_SLOTS = 10;
inline constexpr int SCRIPT_PATH_SIZE = 260;

struct SCRIPT_SLOT {
  uint8_t in_use = 0;
  uint8_t terminated = 0;
  uint8_t has_setup_handler = 0;   // the script defines EventAcqSetup
  uint8_t console_shown = 1;       // copied into each plot of a run the slot starts
  char path[SCRIPT_PATH_SIZE] = {};
  char file_name[SCRIPT_PATH_SIZE] = {};   // the script console's default title
  SOURCE* bound_plot = nullptr;
  SCRIPT_CONTEXT* context = nullptr;
  KVSTORE<KVAL> options;                 // the script's parameters: the preset handed to an acquire entry
  int64_t timer_period_us = 0;     // 0 = no timer
  int64_t timer_due_us = 0;
  uint8_t keep_timer = 0;          // the timer keeps firing while no plot is bound

  bool is_live() const { return in_use && !terminated; }
  // Clears every field and empties the parameter store.
  static void reset(SCRIPT_SLOT* slot);
};

extern SCRIPT_SLOT script_slots[MAX_SCRIPT_SLOTS];

void reset_all_script_slots();
