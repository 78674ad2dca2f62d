#include "render/plot/progress_lines.h"

#include "model/phase_record.h"
#include "model/source.h"
#include "model/view_letters.h"
#include "platform/sys/clocks.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

bool progress_line_text(SOURCE& source, int view, char* text, int size, bool* white_box)
{
  *white_box = false;
  const PHASE_RECORD* record = source.P[0].get();
  switch (source.command.load()) {
  case CMD_LOAD:
    // A record of no capacity has no share loaded yet: no percentage rather than a division by 0.
    if (record == nullptr || record->capacity <= 0) {
      snprintf(text, size, "Loading . . .");
    } else {
      const int64_t percent = static_cast<int64_t>(record->count) * 100 / record->capacity;
      snprintf(text, size, "Loading (%d%%) . . .", static_cast<int>(percent));
    }
    return true;
  case CMD_REFRESH:
    if (record == nullptr || measurement_family(view) != FAMILY_DEVIATION) {
      return false;
    }
    snprintf(text, size, "Refreshing (%d%%) . . .", source.stats_progress_percent());
    return true;
  case CMD_ACQUIRE:
    break;
  default:
    return false;
  }
  switch (source.state.load()) {
  case STATE_STARTING:
    snprintf(text, size, "Initializing acquisition . . .");
    return true;
  case STATE_SETUP:
    snprintf(text, size, "Preparing acquisition . . .");
    return true;
  case STATE_AWAITING_TRIGGER:
    snprintf(text, size, "Awaiting trigger . . .");
    *white_box = time_get_time() % 500 <= 250;
    return true;
  case STATE_WORKING:
    break;
  default:
    return false;
  }
  const int n = record != nullptr ? record->count : 0;
  if (n > 0) {
    if (measurement_family(view) == FAMILY_DEVIATION && n <= 6 && source.tau0 > 0.3) {
      snprintf(text, size, "Awaiting %d point(s) . . .", 7 - n);
    } else {
      snprintf(text, size, "Acquiring (%d%%) . . .", source.stats_progress_percent());
    }
    return true;
  }
  double percent = 0;
  if (source.FPN.n_stages > 0 && source.acquisition_progress(&percent)) {
    snprintf(text, size, "Acquiring (%d%%) . . .", static_cast<int>(std::lround(percent)));
  } else {
    snprintf(text, size, "Acquiring . . .");
  }
  return true;
}
