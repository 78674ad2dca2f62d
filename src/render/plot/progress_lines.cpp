#include "render/plot/progress_lines.h"

#include "model/phase_record.h"
#include "model/source.h"
#include "model/view_letters.h"
#include "platform/sys/clocks.h"
#include "render/plot/frame_renderer.h"
#include "render/plot/mask_lines.h"
#include "render/plot/plot_slots.h"
#include "render/plot/plot_state.h"
#include "render/plot/readout.h"
#include "render/plot/script_console.h"
#include "render/layout/main_layout.h"
#include "settings/settings.h"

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

int draw_progress_lines(PLOT_STATE* ps, int x, int y)
{
  const int view = INI_measurement;
  const int loaded = count_loaded_sources();
  for (int position = 0; position < MAX_SOURCES && position < loaded; ++position) {
    SOURCE* source = source_at_display_position(position, nullptr);
    if (source == nullptr) {
      continue;
    }
    SOURCE_LOCK hold(*source);
    char text[PROGRESS_TEXT_SIZE];
    bool white = false;
    if (!progress_line_text(*source, view, text, sizeof text, &white)) {
      continue;
    }
    const uint32_t colour = white ? ps->colors[PC_WHITE_TEXT] : ps->colors[PC_TRACE_1 + position];
    draw_label_printf(ps, *overlay_pane, x, y, colour, -1, "%s", text);
    y += LABEL_ROW_STEP;
  }
  return y;
}

int draw_overlay_lines(PLOT_STATE* ps, int top, int flags, int mouse_x, int mouse_y)
{
  if (graph_pane == nullptr || graph_pane->y0 <= 0) {
    return top;
  }
  const int view = INI_measurement;
  int y = 4;
  if (INI_show_imag && (view == 'P' || view == 'A')) {
    draw_label_printf(ps, *overlay_pane, 4, 4, ps->colors[PC_ALERT_TEXT], -1, "%s",
                      "Imaginary cross spectrum (Ctrl-F3 to toggle)");
    y = label_pitch + 6;
  }
  for (int slot = 0; slot < MASK_SLOTS; ++slot) {
    const char* name = selected_mask_names[slot];
    if (name[0] != '\0' && ps->graph_valid && mask_line_for_view(ps, slot, true) != nullptr) {
      draw_label_printf(ps, *overlay_pane, 4, y, ps->colors[PC_MASK_1_FGND + slot], -1, "%s", name);
      y += label_pitch + 2;
    }
  }
  if (measurement_family(view) == FAMILY_PHASE_FREQUENCY) {
    y = 4;
  }
  if ((flags & FRAME_PROGRESS) != 0) {
    if ((flags & FRAME_READOUT) != 0) {
      y = draw_cursor_readout(ps, y, mouse_x, mouse_y);
    }
    const int x = ps->side_table ? ps->side_table_x : main_font_px - chart_pane->x1;
    const int below = draw_progress_lines(ps, x, top + 4);
    draw_status_hints(ps, x, below);
  }
  if ((flags & FRAME_CONSOLE) != 0) {
    draw_script_console(ps);
  }
  return y;
}
