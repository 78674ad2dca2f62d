#include "model/spur_tables.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <strings.h>

namespace {

bool has_room(int held, int capacity, int n) { return n >= 0 && n <= capacity - held; }

}  // namespace

void SPUR_TABLE::reset()
{
  std::memset(static_cast<void*>(this), 0, sizeof(*this));
  reset_zeroed();
}

void SPUR_TABLE::reset_zeroed()
{
  last_flatten = -1;
  for (int i = 0; i < MAX_PAM_SPUR_ENTRIES; ++i) {
    label[i] = label_text[i];
  }
}

int SPUR_TABLE::entries() const { return std::clamp(count, 0, MAX_PAM_SPUR_ENTRIES); }

bool SPUR_TABLE::has_room_for(int n) const { return has_room(entries(), MAX_PAM_SPUR_ENTRIES, n); }

bool SPUR_TABLE::add(double level, double offset, double lower_width, double upper_width,
                     double lower_noise, double upper_noise, const char* text)
{
  if (!has_room_for(1)) {
    return false;
  }
  const int i = entries();
  level_dBc[i] = level;
  offset_Hz[i] = offset;
  lower_width_Hz[i] = lower_width;
  upper_width_Hz[i] = upper_width;
  lower_noise_dBc[i] = lower_noise;
  upper_noise_dBc[i] = upper_noise;
  label[i] = label_text[i];
  std::memset(label_text[i], 0, SPUR_LABEL_SIZE);
  if (text != nullptr) {
    std::strncpy(label_text[i], text, SPUR_LABEL_SIZE - 1);
  }
  count = i + 1;
  return true;
}

bool SPUR_TABLE::is_flattened(int index) const
{
  if (index < 0 || index >= MAX_PAM_SPUR_ENTRIES) {
    return false;
  }
  const double a = std::fabs(offset_Hz[index]);
  const int n = entries();
  for (int i = 0; i < n; ++i) {
    // A label written to its last byte has no terminator inside its buffer.
    if (label[i] == nullptr || strncasecmp(label[i], FLATTENED_SPUR_LABEL, SPUR_LABEL_SIZE) != 0) {
      continue;
    }
    const double centre = -offset_Hz[i];
    if (centre - lower_width_Hz[i] <= a && a <= centre + upper_width_Hz[i]) {
      return true;
    }
  }
  return false;
}

bool SPUR_TABLE::has_level(int index) const
{
  return index >= 0 && index < MAX_PAM_SPUR_ENTRIES && std::isfinite(level_dBc[index]);
}

bool SPUR_TABLE::is_listed(int index, double spur_min_hz, double highest_offset) const
{
  if (!has_level(index)) {
    return false;
  }
  const double offset = offset_Hz[index];
  return offset > 0 && offset >= spur_min_hz && offset <= highest_offset && !is_flattened(index);
}

void FLOOR_TABLE::reset() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }

int FLOOR_TABLE::entries() const
{
  // INT_MIN has no positive counterpart; it is as full as the table can be.
  if (count == INT_MIN) {
    return MAX_PAM_FLOOR_ENTRIES;
  }
  return std::min(count < 0 ? -count : count, MAX_PAM_FLOOR_ENTRIES);
}

bool FLOOR_TABLE::has_room_for(int n) const { return has_room(entries(), MAX_PAM_FLOOR_ENTRIES, n); }

bool FLOOR_TABLE::add(double offset, double level)
{
  if (!has_room_for(1)) {
    return false;
  }
  const int i = entries();
  offset_Hz[i] = offset;
  level_dBc[i] = level;
  count = negated() ? -(i + 1) : i + 1;
  return true;
}
