#include "model/spur_tables.h"

#include <cmath>
#include <cstring>
#include <strings.h>

void SPUR_TABLE::reset() {
  std::memset(static_cast<void*>(this), 0, sizeof(*this));
  last_flatten = -1;
  for (int i = 0; i < MAX_PAM_SPUR_ENTRIES; i++) label[i] = label_text[i];
}

bool SPUR_TABLE::is_flattened(int index) const {
  if (index < 0 || index >= MAX_PAM_SPUR_ENTRIES) return false;
  double a = std::fabs(offset_Hz[index]);
  for (int i = 0; i < count && i < MAX_PAM_SPUR_ENTRIES; i++) {
    if (label[i] == nullptr || strcasecmp(label[i], FLATTENED_SPUR_LABEL) != 0) continue;
    double centre = -offset_Hz[i];
    if (centre - lower_width_Hz[i] <= a && a <= centre + upper_width_Hz[i]) return true;
  }
  return false;
}

void FLOOR_TABLE::reset() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
