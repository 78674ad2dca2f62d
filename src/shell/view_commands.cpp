#include "shell/view_commands.h"

#include <algorithm>

#include "core/message_boxes.h"
#include "core/reporting.h"
#include "model/deviation_autoscale_hold.h"
#include "model/host/driver_registry.h"
#include "model/plot_table.h"
#include "model/view_letters.h"
#include "render/plot/axis_ranges.h"
#include "render/plot/graph_interaction.h"
#include "render/plot/plot_state.h"
#include "render/window_layer.h"
#include "shell/averaging_window_dialog.h"
#include "render/layout/main_layout.h"
#include "shell/plot_management.h"
#include "shell/plugin_host_services.h"
#include "settings/settings.h"
#include "shell/shell_flags.h"

const double averaging_ladder[AVERAGING_STEPS] = {
    0,   0.001, 0.01, 0.03, 0.05, 0.1,  0.3,  0.5,  1,    2,    3,    4,    5,    6,    7,    8,
    9,   10,    20,   30,   40,   50,   60,   70,   80,   90,   100,  125,  150,  175,  200,  300,
    400, 500,   600,  700,  800,  900,  1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000,
};

namespace {

void read_dbl_attribute(const SOURCE& plot, const char* name, double& value)
{
    const KVAL* entry = plot.attributes.find(name);
    if (entry && entry->type == KV_DBL)
        value = entry->dbl_value();
}

bool in_current_family(int view)
{
    return view != '0' && measurement_family(view) == measurement_family(INI_measurement);
}

// Zoom and scroll need a linear X axis and a zoomed or selected region of the current view.
bool region_steps_allowed()
{
    if (measurement_x_axis(INI_measurement) != 1) {
        VX_user_error_printf("Phase/frequency/spectrum views only");
        return false;
    }
    if (!in_current_family(plot_state.zoom_view) && !in_current_family(plot_state.select_view)) {
        VX_user_error_printf("No selected or magnified region");
        return false;
    }
    return true;
}

int pane_width(const KWL_PANE* pane) { return pane ? pane->x1 - pane->x0 + 1 : 0; }
int pane_height(const KWL_PANE* pane) { return pane ? pane->y1 - pane->y0 + 1 : 0; }

bool running(const SOURCE& plot) { return plot.owner->command == CMD_ACQUIRE; }

}  // namespace

void refresh_extents(int flag)
{
    const int view = INI_measurement;
    const int family = measurement_family(view);
    if (flag == 0 && in_current_family(plot_state.zoom_view)) {
        plot_state.zoom_view = '0';
        plot_state.drag_mode = 0;
        expire_axis_hysteresis();
    }
    const int loaded = count_loaded_sources();
    if (view == 'P' || view == 'A') {
        for (int p = 0; p < loaded; p++) {
            SOURCE* plot = visible_source_at_display_position(p);
            if (!plot)
                continue;
            SOURCE_LOCK hold(*plot);
            read_dbl_attribute(*plot, "L(f) Max Scale", plot->lf_max_scale);
            read_dbl_attribute(*plot, "L(f) Min Scale", plot->lf_min_scale);
            read_dbl_attribute(*plot, "PN Max Offset", plot->pn_max_offset);
            read_dbl_attribute(*plot, "PN Min Offset", plot->pn_min_offset);
        }
        VX_status_printf("Noise trace contents/extents recalculated");
        return;
    }
    if (family != FAMILY_DEVIATION) {
        VX_status_printf("%s", "");
        return;
    }
    for (int p = 0; p < loaded; p++) {
        SOURCE* plot = visible_source_at_display_position(p);
        if (!plot)
            continue;
        SOURCE_LOCK hold(*plot);
        read_dbl_attribute(*plot, "Max Sigma", plot->max_sigma);
        read_dbl_attribute(*plot, "Min Sigma", plot->min_sigma);
        read_dbl_attribute(*plot, "Max Tau (s)", plot->max_tau);
        read_dbl_attribute(*plot, "Min Tau (s)", plot->min_tau);
    }
    for (int p = 0; p < loaded; p++) {
        int slot = 0;
        SOURCE* plot = visible_source_at_display_position(p, &slot);
        if (!plot)
            continue;
        if (plot->owner->hSourceThread || flag) {
            VX_debug_printf("%d (%d): adjust extents (%p)\n", p, slot, static_cast<void*>(plot));
            SOURCE_LOCK hold(*plot);
            plot->update_extents();
        } else {
            VX_debug_printf("%d (%d): trigger refresh\n", p, slot);
            SOURCE_LOCK hold(*plot);
            plot->free_deviation_arrays();
            plot->create_deviation_arrays();
            plot->start_refresh();
        }
    }
    VX_status_printf("Deviation trace contents/extents recalculated");
}

void unzoom()
{
    plot_state.select_view = '0';
    reset_selection(&plot_state);
    last_graph_view = 0;
}

void zoom_view_step(double x_steps, double y_steps)
{
    if (!region_steps_allowed())
        return;
    if (y_steps > 1e-6 && measurement_family(INI_measurement) == FAMILY_PHASE_FREQUENCY && !INI_zoom_unlock_Y) {
        VX_warning_printf("Y-axis is automatically scaled - use 'y' to unlock");
        y_steps = 0;
    }
    plot_zoom_step(&plot_state, x_steps, y_steps);
}

void scroll_zoomed_view(int x_steps, int y_steps)
{
    if (!region_steps_allowed())
        return;
    plot_scroll_view(&plot_state, x_steps * (pane_width(graph_pane.get()) / 10),
                     y_steps * (pane_height(graph_pane.get()) / 10));
}

void clamp_averaging_window()
{
    if (INI_avg_secs > averaging_ladder[AVERAGING_STEPS - 1])
        INI_avg_secs = averaging_ladder[AVERAGING_STEPS - 1];
    if (!(INI_avg_secs >= averaging_ladder[1]))
        INI_avg_secs = 0;
}

void averaging_window_dialog()
{
    run_averaging_window_dialog();
    clamp_averaging_window();
}

void increase_averaging_window()
{
    for (int i = 0; i < AVERAGING_STEPS - 1; i++) {
        if (averaging_ladder[i] >= INI_avg_secs) {
            INI_avg_secs = averaging_ladder[i + 1];
            break;
        }
    }
    VX_status_printf("Phase/frequency trace averaging incremented");
}

void decrease_averaging_window()
{
    for (int i = AVERAGING_STEPS - 1; i >= 1; i--) {
        if (averaging_ladder[i] <= INI_avg_secs) {
            INI_avg_secs = averaging_ladder[i - 1];
            break;
        }
    }
    // Below the first step there is nothing smaller than per-pixel averaging.
    if (INI_avg_secs < averaging_ladder[1])
        INI_avg_secs = 0;
    if (INI_avg_secs < min_sample_interval || INI_avg_secs < 1e-5) {
        INI_avg_secs = 0;
        VX_status_printf("Phase/frequency trace averaging: Per-pixel");
    } else {
        VX_status_printf("Phase/frequency trace averaging decremented");
    }
}

void toggle_heavy_lines()
{
    const uint32_t before = INI_trace_thickness;
    INI_trace_thickness ^= static_cast<uint32_t>(measurement_flag(INI_measurement));
    VX_status_printf(INI_trace_thickness > before ? "Traces for current measurement will be rendered with heavy lines"
                                                  : "Traces for current measurement will be rendered with thin lines");
}

void trigger_deferred_acquisitions()
{
    if (INI_defer_start)
        trigger_count++;
    else
        VX_user_error_printf("Triggered acquisition has not been armed (Acquire->Enable deferred acquisition)");
}

void stop_or_repeat_acquisition()
{
    const int loaded = count_loaded_sources();
    if (INI_defer_start) {
        int active = 0;
        for (int p = 0; p < loaded; p++)
            if (running(*source_at_display_position(p)))
                active++;
        if (active > 0) {
            if (confirm_yes_no(kwl_main_window(), "Confirm", "Terminate all active acquisitions (%d total)?", active))
                close_failed_acquisitions();
            return;
        }
    }
    SOURCE* chosen = selected_source();
    if (!chosen || !running(*chosen)) {
        chosen = nullptr;
        for (int p = 0; p < loaded; p++) {
            SOURCE* plot = source_at_display_position(p);
            if (running(*plot) && (!chosen || plot->mjd > chosen->mjd))
                chosen = plot;
        }
    }
    if (chosen) {
        const PHASE_RECORD* record = chosen->P[0].get();
        const bool stop = record ? confirm_yes_no(kwl_main_window(), "Confirm",
                                                  "Terminate %d-point acquisition (currently %d points)?",
                                                  record->capacity, record->count)
                                 : confirm_yes_no(kwl_main_window(), "Confirm", "Terminate acquisition?");
        if (stop)
            query_acquisition_state(*chosen, true);
        return;
    }
    DRIVER_RECORD* driver = find_driver(INI_last_driver);
    if (!driver) {
        VX_user_error_printf("No previous acquisition");
        return;
    }
    invoke_driver(driver, 0);
}
