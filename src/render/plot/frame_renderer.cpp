#include "render/plot/frame_renderer.h"

#include "core/app_lock.h"
#include "core/microsecond_timer.h"
#include "core/reporting.h"
#include "model/aux_traces.h"
#include "model/script_slot.h"
#include "model/view_letters.h"
#include "platform/sys/clocks.h"
#include "platform/ui/top_window.h"
#include "platform/ui/virtual_keys.h"
#include "render/plot/axis_ranges.h"
#include "render/plot/aux_trace_columns.h"
#include "render/plot/frame_layout.h"
#include "render/plot/graph_composition.h"
#include "render/plot/graph_interaction.h"
#include "render/plot/graph_tables.h"
#include "render/plot/integrated_noise_table.h"
#include "render/plot/legend_fields.h"
#include "render/plot/legend_table.h"
#include "render/plot/plot_slots.h"
#include "render/plot/plot_state.h"
#include "render/plot/progress_lines.h"
#include "render/plot/trace_preparation.h"
#include "render/pane_drawing.h"
#include "render/window_layer.h"
#include "render/layout/main_layout.h"
#include "render/views/axis_transforms.h"
#include "settings/settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <strings.h>

namespace {

std::string last_title;
bool arena_warning_given = false;
double fps = 0;
int64_t fps_last_us = 0;

bool script_slot_in_use()
{
  for (const SCRIPT_SLOT& slot : script_slots) {
    if (slot.in_use != 0) {
      return true;
    }
  }
  return false;
}

const char* file_name_of(const char* path)
{
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

// The status line's main text and its colour, under app_lock.
void status_line_text(PLOT_STATE* ps, int loaded, char* text, size_t size, uint32_t* colour)
{
  text[0] = '\0';
  *colour = ps->colors[PC_STATUS_TEXT];
  if (alert_text[0] != '\0' && alert_deadline != 0) {
    if (std::strstr(alert_text, "ibfind") != nullptr) {
      std::snprintf(alert_text, sizeof alert_text, "%s", "Could not find GPIB interface");
      std::snprintf(status_text, sizeof status_text, "%s", alert_text);
    }
    std::snprintf(text, size, "%s", alert_text);
    *colour = ps->colors[PC_ALERT_TEXT];
    if (static_cast<int32_t>(time_get_time() - alert_deadline) > 0) {
      alert_deadline = 0;
    }
  } else {
    std::snprintf(text, size, "%s", status_text);
    if (status_text[0] != '\0' && strcasecmp(status_text, alert_text) == 0) {
      *colour = ps->colors[PC_ALERT_TEXT];
    }
  }
  if (text[0] != '\0') {
    return;
  }
  *colour = ps->colors[PC_STATUS_TEXT];
  if (ps->legend_overflow) {
    std::snprintf(text, size, "%s", "Expand window, reduce font size, or disable one or more legend fields");
    *colour = ps->colors[PC_ALERT_TEXT];
  } else if (loaded == 0) {
    std::snprintf(text, size, "%s",
                  dev_mode ? "No plots have been loaded or acquired (Development mode)"
                           : "No plots have been loaded or acquired");
  } else if (INI_view_mode == 0) {
    const SOURCE* s = selected_source(nullptr);
    std::snprintf(text, size, "Plot %d of %d selected%s", INI_selected_source + 1, loaded,
                  s != nullptr && s->visible == 0 ? " (Display->Toggle visibility to render)" : "");
  } else {
    std::snprintf(text, size, "Browse mode: Plot %d of %d selected", INI_selected_source + 1, loaded);
  }
}

void draw_status_line(PLOT_STATE* ps, int loaded)
{
  std::lock_guard lock(app_lock);
  const KWL_PANE& pane = *main_pane;
  const int W = client_width;
  const int H = client_height;
  const int ty = H - main_font_em_px / 2 - line_pitch / 2;
  if (transient_deadline == 0 || static_cast<int32_t>(time_get_time() - transient_deadline) > 0) {
    transient_text[0] = '\0';
    transient_deadline = 0;
  }
  char text[REPORT_TEXT_SIZE];
  uint32_t colour = 0;
  status_line_text(ps, loaded, text, sizeof text, &colour);
  pane_fill_rect(pane, 0, H - line_pitch, W, H, ps->colors[PC_STATUS_LINE_BKGND]);
  pane_draw_line(pane, 0, H - line_pitch, W - 1, H - line_pitch, ps->colors[PC_STATUS_LINE_BORDER]);
  pane_draw_text(pane, main_font_px, ty, main_font, text, colour);

  int xr = W - main_font_px;
  if (INI_show_FPS && (INI_debug_mode || dev_mode)) {
    const int64_t now = host_timer.elapsed_us();
    if (fps_last_us != 0 && now != fps_last_us) {
      fps = 1e6 / static_cast<double>(now - fps_last_us) * 0.1 + fps * 0.9;
    }
    fps_last_us = now;
    char rate[32];
    std::snprintf(rate, sizeof rate, "FPS: %.1lf", fps);
    xr = W - 11 * main_font_px;
    pane_draw_text(pane, xr, ty, main_font, rate, 0xFFFF0000u);
  }
  if (transient_text[0] != '\0') {
    const int w = (static_cast<int>(std::lround(kwl_text_width(main_font, transient_text, false))) + 31) / 32 * 32;
    const int x = xr - 2 * main_font_px - w;
    pane_fill_rect(pane, x - main_font_px, H - line_pitch + 1, xr - main_font_px + 1, H,
                   ps->colors[PC_STATUS_LINE_BKGND]);
    pane_draw_text(pane, x, ty, main_font, transient_text, ps->colors[PC_STATUS_TEXT]);
  }
  if (kwl_maximized == 0) {
    uint32_t highlight = 0;
    uint32_t shadow = 0;
    ui::button_edge_colours(&highlight, &shadow);
    pane_draw_size_grip(pane, frame_window->x_max - 20, frame_window->y_max - 15, highlight, shadow);
  }
}

void set_window_title()
{
  char title[SOURCE_PATH_SIZE + 64];   // the product, the version and a whole file name
  if (custom_window_title[0] != '\0') {
    std::snprintf(title, sizeof title, "%s", custom_window_title);
  } else {
    const SOURCE* s = selected_source(nullptr);
    const char* name = s != nullptr && s->path[0] != '\0' ? file_name_of(s->path) : "Unsaved plot";
    std::snprintf(title, sizeof title, "%s V%s (x64) - %s", "Varnex", "1.730", name);
  }
  if (last_title != title) {
    last_title = title;
    ui::set_top_window_title(last_title);
  }
}

// Which integrated-noise figures the legend shows, in the order of int_noise_shown.
void read_int_noise_fields(PLOT_STATE* ps)
{
  constexpr LEGEND_FIELD fields[N_INT_NOISE_FIELDS] = {LF_RMS_RADS, LF_RMS_DEGS, LF_RMS_JITTER, LF_SSB_CARRIER_NOISE,
                                                       LF_RESIDUAL_FM};
  std::lock_guard lock(app_lock);
  ps->int_noise_any = false;
  for (int k = 0; k < N_INT_NOISE_FIELDS; ++k) {
    ps->int_noise_shown[k] = legend_field_column[fields[k]] != -1;
    ps->int_noise_any = ps->int_noise_any || ps->int_noise_shown[k];
  }
}

// Interaction and hat state that every frame starts from.
void begin_frame_state(PLOT_STATE* ps)
{
  hovered_row = -1;
  hovered_aux_trace = nullptr;
  read_int_noise_fields(ps);
  refresh_plot_colors(ps);
}

// While a zoom rectangle is dragged: the frame saved when the drag began, the rectangle, the
// integrated-noise columns with their readouts of the rectangle, and the overlay lines.
void draw_drag_frame(PLOT_STATE* ps, ARENA& arena, int flags)
{
  pane_copy(*saved_frame_pane, *main_pane);
  draw_drag_rectangle(ps);
  if (ps->aux_trace_count > 0) {
    draw_aux_traces(ps, arena);
  } else if (ps->int_noise_trace_count > 0) {
    draw_integrated_noise_table(ps, arena);
  }
  draw_overlay_lines(ps, ps->overlay_top, flags, plot_pointer_x, plot_pointer_y);
}

// Ends a frame whose arena ran out: one warning until a frame completes again.
void end_frame(bool completed)
{
  if (frame_arena_exhausted) {
    if (!arena_warning_given) {
      VX_warning_printf("Out of frame memory: the graph is not drawn; close one or more plots");
    }
    arena_warning_given = true;
  } else if (completed) {
    arena_warning_given = false;
  }
}

}  // namespace

const std::string& current_window_title() { return last_title; }

void render_frame(PLOT_STATE* ps, int flags)
{
  FRAME_ARENA arena(ps);
  if ((kwl_minimized != 0 && !script_slot_in_use()) || client_width < MIN_CLIENT_WIDTH ||
      client_height < MIN_CLIENT_HEIGHT || main_pane == nullptr) {
    return;
  }
  const int loaded = count_loaded_sources();
  INI_selected_source = std::max(std::min(INI_selected_source, loaded - 1), 0);
  FRAME_VIEW fv;
  fv.view = INI_measurement;
  fv.family = measurement_family(fv.view);
  fv.shift_held = kwl_key_held(vk::shift);
  fv.ctrl_tab_held = kwl_key_held(vk::control) && kwl_key_held(vk::tab);
  frame_ctrl_tab_held = fv.ctrl_tab_held;
  begin_frame_state(ps);
  if (ps->drag_mode == 4 && loaded > 0) {
    draw_drag_frame(ps, arena, flags);
    return;
  }

  pane_clear(*main_pane, ps->colors[PC_WINDOW_BKGND]);
  if ((flags & FRAME_STATUS_LINE) != 0) {
    draw_status_line(ps, loaded);
  }
  if (loaded == 0) {
    ps->select_view = '0';
    ps->drag_mode = 0;
    reset_selection(ps);
    return;
  }
  if (!layout_frame(ps, fv.view, flags, loaded)) {
    return;
  }
  fv.n_columns = graph_pane->x1 - graph_pane->x0 + 1;
  debug_overlay = INI_debug_mode && fv.shift_held && kwl_key_held(vk::control);

  ps->reset_hat();
  for (PLOT_TRACES& t : ps->traces) {
    t.clear();
  }
  for (SOURCE& s : sources) {
    std::fill_n(s.mask_margin, MAX_MASK_RESULTS, 0.0);
    std::fill_n(s.mask_valid, MAX_MASK_RESULTS, uint8_t{0});
  }
  ps->graph_valid = false;
  if (!prepare_drawn_plots(ps, arena, fv)) {
    end_frame(false);
    return;
  }
  compute_n_cornered_hat(ps);
  autorange_axes(ps, false);
  ps->spot_cursor_active = ps->graph_valid && legend_field_is_column(LF_SPOT_CURSOR);
  if (!derive_plot_values(ps, arena, fv)) {
    end_frame(false);
    return;
  }
  autorange_axes(ps, true);

  draw_graph(ps, arena);
  build_legend_table(ps);
  set_window_title();
  draw_legend_table(ps, legend_height(loaded), flags, plot_pointer_x, plot_pointer_y);
  if ((flags & FRAME_SELECTION) != 0) {
    draw_stored_selection(ps);
  }
  const int overlay_bottom = draw_overlay_lines(ps, ps->overlay_top, flags, plot_pointer_x, plot_pointer_y);
  if (ps->hat_active) {
    draw_spot_xdev_table(ps, overlay_bottom);
  }
  prev_y_lo_decade = axis_y_lo_decade;
  prev_y_hi_decade = axis_y_hi_decade;
  last_graph_view = ps->graph_valid ? fv.view : 0;
  end_frame(true);
}
