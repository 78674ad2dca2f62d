#include "model/script_slot.h"

SCRIPT_SLOT script_slots[MAX_SCRIPT_SLOTS];

void SCRIPT_SLOT::reset(SCRIPT_SLOT* slot) { *slot = SCRIPT_SLOT{}; }

void reset_all_script_slots() {
  for (SCRIPT_SLOT& slot : script_slots) SCRIPT_SLOT::reset(&slot);
}
