#include "shell/toggle_commands.h"

#include <algorithm>
#include <iterator>
#include <mutex>

#include "core/app_lock.h"
#include "core/reporting.h"
#include "core/time_text.h"
#include "model/deviation_autoscale_hold.h"
#include "model/plot_table.h"
#include "model/view_letters.h"
#include "platform/ui/virtual_keys.h"
#include "render/plot/legend_fields.h"
#include "render/plot/view_switch.h"
#include "render/window_layer.h"
#include "shell/menu_bar.h"
#include "shell/plot_management.h"
#include "settings/program_lists.h"
#include "settings/settings.h"
#include "shell/shell_flags.h"

namespace {

const char* enabled(bool on) { return on ? "enabled" : "disabled"; }

bool in_families(int low, int high)
{
    const int family = measurement_family(INI_measurement);
    return family >= low && family <= high;
}

// Flips a setting held as a number: any non-zero value counts as on and becomes 0.
bool flip(int32_t& setting)
{
    setting = setting ? 0 : 1;
    return setting != 0;
}

bool flip(bool& setting)
{
    setting = !setting;
    return setting;
}

}  // namespace

void toggle_deferred_acquisition()
{
    if (!flip(INI_defer_start))
        VX_status_printf("New acquisitions will run immediately after 'Start Measurement' button is pressed");
    else if (INI_defer_secs >= 0.001)
        VX_status_printf("New acquisitions will begin logging data when Enter key is pressed or %0.1lf-second "
                         "acquisition delay expires",
                         INI_defer_secs);
    else
        VX_status_printf("New acquisitions will begin logging data when Enter key is pressed (Acquire->Trigger)");
    refresh_menu_state();
}

void toggle_high_contrast()
{
    VX_status_printf("High-contrast mode %s", enabled(flip(INI_high_contrast)));
    refresh_menu_state();
}

void toggle_MTIE_10K()
{
    if (!flip(INI_MTIE_10K))
        VX_warning_printf("MTIE support for tau multiples >10K enabled.  Please refresh (F5) or reload ('l') the "
                          "desired plots to update their MTIE traces");
    else
        VX_status_printf("MTIE traces will be limited to 10K tau for maximum performance during data acquisition "
                         "and file access");
    refresh_menu_state();
}

void toggle_tau_label_notation()
{
    VX_status_printf("Tau values in seconds will be displayed in %s notation",
                     flip(INI_tau_label_exp) ? "scientific" : "real");
    refresh_menu_state();
}

void toggle_freq_axis_Hz()
{
    if (flip(INI_freq_Y_Hz))
        VX_status_printf("Frequency-difference measurements will be displayed in Hz relative to the DUT input "
                         "frequency");
    else
        VX_status_printf("Frequency-difference measurements will be displayed as fractions of the DUT input "
                         "frequency");
    refresh_menu_state();
}

void toggle_spline_interpolation()
{
    if (!in_families(FAMILY_DEVIATION, FAMILY_DEVIATION)) {
        VX_user_error_printf("Deviation traces only");
        return;
    }
    VX_status_printf("Spline interpolation %s", enabled(flip(INI_interp)));
    refresh_menu_state();
}

void toggle_segment_boundaries()
{
    if (!in_families(FAMILY_SPECTRUM, FAMILY_AM_NOISE)) {
        VX_user_error_printf("Phase noise/AM noise traces only");
        return;
    }
    VX_status_printf("FFT segment boundaries for selected trace %s",
                     flip(INI_show_segs) ? "will be color-keyed" : "not shown");
    refresh_menu_state();
}

void toggle_filter_slopes()
{
    if (!in_families(FAMILY_SPECTRUM, FAMILY_AM_NOISE)) {
        VX_user_error_printf("Phase noise/AM noise traces only");
        return;
    }
    VX_status_printf("FFT segment filter diagnostics %s",
                     flip(INI_show_slopes) ? "enabled.  Press SHIFT to hide filter skirts" : "disabled");
    refresh_menu_state();
}

void toggle_traces_begin_at_zero()
{
    const int view = INI_measurement;
    if (view == 'f') {
        VX_status_printf("Frequency difference traces begin at %s",
                         flip(INI_zero_freq_traces) ? "zero" : "original initial values");
    } else if (view == 'p' || view == 'w') {
        VX_status_printf("Phase difference traces begin at %s",
                         flip(INI_zero_phase_traces) ? "zero" : "original initial values");
    } else {
        VX_user_error_printf("Select phase- or frequency-difference measurement view first");
        return;
    }
    refresh_menu_state();
}

void toggle_zoom_unlock_Y()
{
    VX_status_printf("Phase/frequency Y-axis %s in zoomed views", flip(INI_zoom_unlock_Y) ? "unlocked" : "centered at zero");
    refresh_menu_state();
}

void toggle_linear_residual()
{
    VX_status_printf("Linear-residual mode for phase/frequency plots %s", enabled(flip(INI_linear_resid)));
    mark_zoom_view_changed();
    refresh_menu_state();
}

void toggle_linear_trend()
{
    VX_status_printf("Linear-trend display for phase/frequency plots %s", enabled(flip(INI_linear_trend)));
    refresh_menu_state();
}

void toggle_debug_mode()
{
    if (kwl_key_held(vk::shift)) {
        VX_status_printf("Monkey %s", enabled(flip(INI_monkey_lives)));
    } else {
        const bool on = flip(INI_debug_mode);
        VX_status_printf("Debug mode %s", enabled(on));
        if (on) {
            char now[128];
            format_date_time(now, sizeof now, 0, nullptr, nullptr);
            VX_debug_printf("\n\n------------ %s V%s, %s ------------\n\n", PRODUCT_NAME, PRODUCT_VERSION, now);
        }
        rebuild_legend_fields(false);
        menu_rebuild_request = 1;
    }
    refresh_menu_state();
}

void toggle_tick_marks()
{
    VX_status_printf("Tick marks %s", flip(INI_tick_marks) ? "on" : "off");
    refresh_menu_state();
}

void toggle_imaginary_part()
{
    VX_status_printf("%s part of cross spectrum selected for rendering", flip(INI_show_imag) ? "Imaginary" : "Real");
    refresh_menu_state();
}

void toggle_aux_traces()
{
    VX_status_printf("Auxiliary channel traces will %s",
                     flip(INI_show_aux_chans) ? "be displayed when available" : "not be displayed");
    refresh_menu_state();
}

void toggle_FPS_counter()
{
    VX_status_printf("FPS count will %s", flip(INI_show_FPS) ? "be displayed" : "not be displayed");
    refresh_menu_state();
}

void toggle_noise_floor()
{
    VX_status_printf("Estimated instrument noise floor %s", flip(INI_show_floor) ? "shown" : "not shown");
    refresh_menu_state();
}

void toggle_spur_suppression()
{
    const bool smoothing = INI_smooth_PAM_noise;
    // Smoothing already attenuates spurs: while it is on, suppression can only be turned off.
    if (!smoothing || INI_suppress_spurs)
        flip(INI_suppress_spurs);
    VX_status_printf("Spurs %s%s", INI_suppress_spurs ? "attenuated" : "not attenuated",
                     smoothing ? " (Smoothing disabled)" : "");
    INI_smooth_PAM_noise = false;
    refresh_menu_state();
}

void toggle_noise_smoothing()
{
    if (flip(INI_smooth_PAM_noise) && !INI_suppress_spurs)
        VX_status_printf("Noise traces smoothed (Spurs attenuated)");
    else
        VX_status_printf("Noise traces %s", INI_smooth_PAM_noise ? "smoothed" : "not smoothed");
    refresh_menu_state();
}

void toggle_spur_marks()
{
    VX_status_printf("Spur table entries %s be marked on noise graphs", flip(INI_mark_spurs) ? "will" : "will not");
    refresh_menu_state();
}

void clear_noise_markers()
{
    {
        std::lock_guard hold(app_lock);
        std::fill(std::begin(noise_markers), std::end(noise_markers), 0.0);
    }
    VX_status_printf("Noise marker list cleared");
    refresh_menu_state();
}

void toggle_AM_overlay()
{
    VX_status_printf("AM noise %s phase noise traces", flip(INI_show_AM_overlay) ? "visible in" : "not visible in");
    refresh_menu_state();
}

void toggle_N_cornered_hat()
{
    VX_status_printf("Individual channel variances in xDEV traces will %s",
                     flip(INI_N_cornered_hat) ? "be displayed when possible (N-cornered hat)" : "not be displayed");
    expire_axis_hysteresis();
    refresh_menu_state();
}

void toggle_original_traces()
{
    VX_status_printf("Traces contributing to cross statistics and N-cornered hat solutions will %s",
                     flip(INI_show_comp_sources) ? "be displayed" : "not be displayed");
    expire_axis_hysteresis();
    refresh_menu_state();
}

void toggle_cross_statistics()
{
    if (flip(INI_show_cross_xDEV))
        VX_status_printf("Cross statistics will be used to compute ADEV traces when available");
    else
        VX_status_printf("Cross statistics will not be used to compute ADEV results");
    expire_axis_hysteresis();
    refresh_menu_state();
}

void toggle_export_headers()
{
    VX_status_printf("Exported ASCII files %s", flip(INI_QY_headers)
                                                    ? "will include Tallyview-compatible header information"
                                                    : "will not include Tallyview headers");
    refresh_menu_state();
}

void toggle_numeric_tables()
{
    VX_status_printf("Tables %s", flip(INI_table) ? "on" : "off");
    refresh_menu_state();
}

void toggle_integrated_PN_traces()
{
    VX_status_printf("Integrated phase noise traces will %s",
                     flip(INI_show_int_traces) ? "be displayed when SSB measurements are selected in the Legend menu"
                                               : "not be displayed");
    refresh_menu_state();
}

void toggle_plot_visibility()
{
    SOURCE* plot = selected_source();
    if (!plot) {
        VX_user_error_printf("No trace selected");
        return;
    }
    if (INI_view_mode != 0) {
        VX_user_error_printf("Switch to overlay mode before toggling visibility");
        return;
    }
    {
        SOURCE_LOCK hold(*plot);
        plot->visible = !plot->visible;
    }
    refresh_menu_state();
}

void toggle_clip_by_bandwidth()
{
    VX_status_printf("Deviation traces %s be constrained by noise bandwidth", flip(INI_clip_xDEV) ? "will" : "will not");
    refresh_menu_state();
}

void toggle_clip_by_confidence()
{
    VX_status_printf("Deviation traces %s be constrained by statistical confidence",
                     flip(INI_trunc_xDEV) ? "will" : "will not");
    refresh_all_sources();
    refresh_menu_state();
}

void toggle_error_bars()
{
    VX_status_printf("Error bars %s", flip(INI_xDEV_bars) ? "shown at +/- sigma/sqrt(N/M)" : "not shown");
    refresh_menu_state();
}

void clear_mask_selection()
{
    bool any = false;
    {
        std::lock_guard hold(app_lock);
        for (char* slot : {INI_selected_mask, INI_selected_mask_1, INI_selected_mask_2, INI_selected_mask_3,
                           INI_selected_mask_4}) {
            any = any || slot[0] != '\0';
            slot[0] = '\0';
        }
    }
    VX_status_printf(any ? "Mask selection cleared" : "No masks selected");
    refresh_menu_state();
}

void toggle_resize_dialogs()
{
    flip(INI_resize_dialogs);
    refresh_menu_state();
}

void toggle_confirm_defaults()
{
    flip(INI_confirm_defaults);
    refresh_menu_state();
}

void toggle_warn_unsaved()
{
    flip(INI_warn_unsaved);
    refresh_menu_state();
}

void toggle_warn_retrigger()
{
    flip(INI_warn_retrigger);
    refresh_menu_state();
}

void toggle_reset_at_exit()
{
    flip(INI_delete_attrs);
    refresh_menu_state();
}

void set_cursor_readout(int letter)
{
    INI_cursor_meas = letter;
    refresh_menu_state();
}

void set_x_label_format(int letter)
{
    INI_linear_X_labels = letter;
    refresh_menu_state();
}

void cycle_raw_noise_traces(bool cycle)
{
    if (cycle)
        INI_show_raw_opts = (INI_show_raw_opts + 1) % 3;
    else
        INI_show_raw_opts = INI_show_raw_opts == 0 ? 1 : 0;
    VX_status_printf("Raw channel data for noise traces %s", INI_show_raw_opts != 0 ? "visible" : "hidden");
    refresh_menu_state();
}
