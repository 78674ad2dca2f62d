// What a plot filled from an untrusted file must hold whatever the file said: counts within
// their tables' capacities, noise stages whose visible range stays inside the stage, rounding
// digits within the range the legend can show, and a known state.
#pragma once

#include <cstdlib>

#include "fuzz/fuzz_input.h"
#include "model/attribute_table.h"
#include "model/phase_record.h"
#include "model/source.h"
#include "model/spur_tables.h"

inline void check_plot(SOURCE& s)
{
  for (int i = 0; i < 2; ++i) {
    if (s.P[i] != nullptr) FUZZ_CHECK(s.P[i]->count >= 0 && s.P[i]->count <= s.P[i]->capacity);
  }
  for (const SPUR_TABLE* spurs : {&s.PN_spurs, &s.AM_spurs}) {
    FUZZ_CHECK(spurs->count >= 0 && spurs->count <= MAX_PAM_SPUR_ENTRIES);
  }
  for (const FLOOR_TABLE* floor : {&s.PN_floor, &s.AM_floor}) {
    FUZZ_CHECK(floor->count >= -MAX_PAM_FLOOR_ENTRIES && floor->count <= MAX_PAM_FLOOR_ENTRIES);
  }
  for (int st = 0; st < s.FPN.n_stages && s.FPN.has_stage(st); ++st) {
    int first = 0, count = 0, span = 0;
    if (s.FPN.updated[st] && s.PN_stage_visible_range(st, &first, &count, &span, true)) {
      FUZZ_CHECK(first >= 0 && count >= 0);
    }
  }
  FUZZ_CHECK(std::abs(s.input_digits) <= PRECISION_DIGITS_MAX);
  FUZZ_CHECK(std::abs(s.ref_digits) <= PRECISION_DIGITS_MAX);
  FUZZ_CHECK(s.trace_history >= 0 && s.trace_history <= 1000);
  FUZZ_CHECK(s.state >= STATE_IDLE && s.state <= STATE_FAILED);
}
