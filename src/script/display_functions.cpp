#include "core/app_lock.h"
#include "core/reporting.h"
#include "model/deviation_autoscale_hold.h"
#include "model/plot_table.h"
#include "model/view_letters.h"
#include "render/layout/main_layout.h"
#include "render/plot/legend_fields.h"
#include "render/plot/view_switch.h"
#include "script/script_calls.h"
#include "script/script_function_handlers.h"
#include "script/script_host.h"
#include "settings/program_lists.h"
#include "settings/settings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

constexpr uint32_t DEFAULT_TRACE_THICKNESS = 0x000600FF;
constexpr double MAX_AVG_SECS = 10000;
constexpr double MIN_AVG_SECS = 0.001;
constexpr double MIN_MARKER_HZ = 1e-6;
constexpr double MAX_MARKER_HZ = 1e9;
constexpr double UNUSED_MARKER_HZ = 1e-4;
constexpr size_t MARKER_TEXT_MAX = 255;
constexpr int DRAW_EVERYTHING = 63;

void refresh_menus()
{
    if (script_host.refresh_menu_state != nullptr)
        script_host.refresh_menu_state();
}

// The option a toggle reads and sets: a bool or an int32 setting.
struct OPTION {
    bool* flag = nullptr;
    int32_t* number = nullptr;

    bool get() const { return flag != nullptr ? *flag : *number != 0; }
    void set(bool on) const
    {
        if (flag != nullptr)
            *flag = on;
        else
            *number = on ? 1 : 0;
    }
};

// The common toggle: returns the old option, sets it from an argument, refreshes the menus.
// after runs once the lock is left, with or without an argument.
bool toggle(SCRIPT_CALL& call, OPTION option, void (*after)() = nullptr, void (*on_set)(bool) = nullptr)
{
    bool old = false;
    {
        std::lock_guard hold(app_lock);
        old = option.get();
        if (call.has(0)) {
            const bool on = call.flag(0);
            option.set(on);
            if (on_set != nullptr)
                on_set(on);
        }
    }
    refresh_menus();
    if (after != nullptr)
        after();
    call.result_bool(old);
    return old;
}

// The statistics are looked at again on the next frame.
void refresh_marks() { expire_axis_hysteresis(); }

std::string marker_list_text()
{
    std::string text;
    for (double marker : noise_markers) {
        if (marker < UNUSED_MARKER_HZ)
            continue;
        char number[32];
        std::snprintf(number, sizeof number, "%.3G", marker);
        std::string next = text.empty() ? number : text + "," + number;
        if (next.size() > MARKER_TEXT_MAX)
            break;
        text = std::move(next);
    }
    return text;
}

// The offsets of a marker list: blanks and commas between numbers. An error text for a list
// that does not parse whole.
std::string parse_marker_list(const std::string& list, std::vector<double>& markers)
{
    const char* at = list.c_str();
    for (;;) {
        while (*at == ' ' || *at == '\t' || *at == ',')
            ++at;
        if (*at == '\0')
            return "";
        char* end = nullptr;
        const double value = std::strtod(at, &end);
        const bool ends_number = end != at && (*end == '\0' || *end == ' ' || *end == '\t' || *end == ',');
        if (!ends_number || !(value > MIN_MARKER_HZ) || value > MAX_MARKER_HZ)
            return "Invalid offset list (" + list + ") passed to DisplayNoiseMarkers()";
        if (markers.size() == NOISE_MARKER_COUNT)
            return "More than " + std::to_string(NOISE_MARKER_COUNT) + " values passed to DisplayNoiseMarkers()";
        markers.push_back(value);
        at = end;
    }
}

// A cursor setting as the cursors are limited: the old value; an argument stores a new one.
double spot_setting(SCRIPT_CALL& call, double& setting, bool from_mouse_off = false)
{
    const bool has_value = call.has(0);
    const double value = has_value ? call.number(0) : 0;
    double old = 0;
    {
        std::lock_guard hold(app_lock);
        if (script_host.clamp_cursor_settings != nullptr)
            script_host.clamp_cursor_settings();
        old = setting;
        if (has_value) {
            setting = value;
            if (from_mouse_off && std::fabs(value - old) > 1e-4)
                INI_time_from_mouse = false;
            if (script_host.clamp_cursor_settings != nullptr)
                script_host.clamp_cursor_settings();
        }
    }
    call.result(old);
    return old;
}

SOURCE* plot_at(SCRIPT_CALL& call, const char* error)
{
    SOURCE* plot = source_at_display_position(rounded_int(call.number(0)));
    if (plot == nullptr || !plot->in_use)
        call.fail(error);
    return plot;
}

}  // namespace

void trace_mark_spurs(SCRIPT_CALL& call) { toggle(call, {&INI_mark_spurs}); }
void trace_suppress_spurs(SCRIPT_CALL& call)
{
    toggle(call, {&INI_suppress_spurs}, nullptr, [](bool) { INI_smooth_PAM_noise = false; });
}
void trace_smooth_noise(SCRIPT_CALL& call) { toggle(call, {&INI_smooth_PAM_noise}); }
void trace_phase_zero(SCRIPT_CALL& call) { toggle(call, {&INI_zero_phase_traces}); }
void trace_freq_zero(SCRIPT_CALL& call) { toggle(call, {&INI_zero_freq_traces}); }
void trace_phase_freq_zero(SCRIPT_CALL& call)
{
    int view = 0;
    {
        std::lock_guard hold(app_lock);
        view = INI_measurement;
    }
    if (view == 'f') {
        toggle(call, {&INI_zero_freq_traces});
    } else if (view == 'p' || view == 'w') {
        toggle(call, {&INI_zero_phase_traces});
    } else {
        std::lock_guard hold(app_lock);
        call.result_bool(INI_zero_phase_traces);
    }
}
void trace_phase_freq_trend(SCRIPT_CALL& call) { toggle(call, {nullptr, &INI_linear_trend}); }
void trace_phase_freq_resid(SCRIPT_CALL& call) { toggle(call, {nullptr, &INI_linear_resid}, mark_zoom_view_changed); }
void trace_phase_freq_auto_y(SCRIPT_CALL& call) { toggle(call, {&INI_zoom_unlock_Y}); }
void trace_xdev_spline(SCRIPT_CALL& call) { toggle(call, {nullptr, &INI_interp}); }
void trace_xdev_bars(SCRIPT_CALL& call) { toggle(call, {nullptr, &INI_xDEV_bars}); }
void trace_xdev_clip_bw(SCRIPT_CALL& call) { toggle(call, {&INI_clip_xDEV}, refresh_marks); }
void trace_xdev_clip_confidence(SCRIPT_CALL& call)
{
    toggle(call, {&INI_trunc_xDEV});
    if (call.has(0) && script_host.refresh_all_sources != nullptr)
        script_host.refresh_all_sources();
    refresh_marks();
}
void trace_show_corr_gain(SCRIPT_CALL& call) { toggle(call, {nullptr, &INI_show_segs}); }
void trace_show_slopes(SCRIPT_CALL& call) { toggle(call, {&INI_show_slopes}); }
void trace_show_imag(SCRIPT_CALL& call) { toggle(call, {&INI_show_imag}); }
void trace_show_noise_floor(SCRIPT_CALL& call) { toggle(call, {&INI_show_floor}); }
void trace_show_raw(SCRIPT_CALL& call) { toggle(call, {nullptr, &INI_show_raw_opts}); }
void trace_show_original(SCRIPT_CALL& call) { toggle(call, {&INI_show_comp_sources}, refresh_marks); }
void trace_show_hat_statistics(SCRIPT_CALL& call) { toggle(call, {&INI_N_cornered_hat}, refresh_marks); }
void trace_show_cross_statistics(SCRIPT_CALL& call) { toggle(call, {&INI_show_cross_xDEV}, refresh_marks); }
void trace_overlay_am_pm(SCRIPT_CALL& call) { toggle(call, {&INI_show_AM_overlay}); }
void trace_tick_marks(SCRIPT_CALL& call) { toggle(call, {nullptr, &INI_tick_marks}); }
void display_y_axis_hz(SCRIPT_CALL& call) { toggle(call, {nullptr, &INI_freq_Y_Hz}); }
void display_show_num_tab(SCRIPT_CALL& call) { toggle(call, {nullptr, &INI_table}); }
void display_show_int_traces(SCRIPT_CALL& call) { toggle(call, {&INI_show_int_traces}); }

void display_overlay_mode(SCRIPT_CALL& call)
{
    std::lock_guard hold(app_lock);
    const bool was_overlay = INI_view_mode == 0;
    if (call.has(0))
        INI_view_mode = call.flag(0) ? 0 : 1;
    call.result_bool(was_overlay);
}

void trace_avg_window(SCRIPT_CALL& call)
{
    double old = 0;
    {
        std::lock_guard hold(app_lock);
        old = INI_avg_secs;
        if (call.has(0)) {
            double secs = call.converted(0);
            if (!(secs >= MIN_AVG_SECS))
                secs = 0;
            INI_avg_secs = std::fmin(secs, MAX_AVG_SECS);
        }
    }
    refresh_menus();
    call.result(old);
}

void trace_thickness(SCRIPT_CALL& call)
{
    bool was_set = false;
    {
        std::lock_guard hold(app_lock);
        const uint32_t bit = static_cast<uint32_t>(measurement_flag(INI_measurement));
        was_set = (INI_trace_thickness & bit) != 0;
        if (call.has(0)) {
            const int64_t value = call.arg(0)->IsBoolean() ? (call.is_true(0) ? 1 : 0) : rounded(call.converted(0));
            if (value == 0)
                INI_trace_thickness &= ~bit;
            else if (value == 1)
                INI_trace_thickness |= bit;
            else
                INI_trace_thickness = DEFAULT_TRACE_THICKNESS;
        }
    }
    refresh_menus();
    call.result_bool(was_set);
}

void display_refresh(SCRIPT_CALL& call)
{
    const int flags = call.has(0) ? rounded_int(call.number(0)) : DRAW_EVERYTHING;
    if (script_host.redraw_now != nullptr)
        script_host.redraw_now(flags);
}

void display_font_size(SCRIPT_CALL& call)
{
    double old = 0;
    {
        std::lock_guard hold(app_lock);
        old = INI_font_points;
        if (call.has(0))
            INI_font_points = static_cast<double>(rounded(call.number(0)));
    }
    if (call.has(0))
        layout_main_window();
    call.result(old);
}

void display_spot_tau(SCRIPT_CALL& call) { spot_setting(call, INI_spot_tau); }
void display_spot_time(SCRIPT_CALL& call) { spot_setting(call, INI_spot_time, true); }
void display_spot_offset(SCRIPT_CALL& call) { spot_setting(call, INI_spot_offset); }
void display_spot_lower_offset(SCRIPT_CALL& call) { spot_setting(call, INI_lower_int_offset); }
void display_spot_upper_offset(SCRIPT_CALL& call) { spot_setting(call, INI_upper_int_offset); }

void display_select_plot(SCRIPT_CALL& call)
{
    plot_at(call, "DisplaySelectPlot: selection does not refer to a valid plot");
    select_source_position(rounded_int(call.number(0)));
}

void display_plot_visibility(SCRIPT_CALL& call)
{
    SOURCE* plot = plot_at(call, "DisplayPlotVisibility: selection does not refer to a valid plot");
    const bool set = call.has(1);
    const bool status = set && call.flag(1);
    bool old = false;
    {
        SOURCE_LOCK hold(*plot);
        old = plot->visible != 0;
        if (set)
            plot->visible = status ? 1 : 0;
    }
    refresh_menus();
    call.result_bool(old);
}

void display_noise_markers(SCRIPT_CALL& call)
{
    const bool replace = call.has(0);
    const std::string list = replace ? call.text(0) : std::string();
    std::string previous;
    std::string error;
    {
        std::lock_guard hold(app_lock);
        previous = marker_list_text();
        if (replace) {
            std::vector<double> markers;
            error = parse_marker_list(list, markers);
            if (error.empty()) {
                VX_debug_printf(markers.empty() ? "   Clearing noise marker list\n" : "   Setting new noise markers:\n");
                for (size_t i = 0; i < NOISE_MARKER_COUNT; ++i) {
                    noise_markers[i] = i < markers.size() ? markers[i] : 0;
                    if (i < markers.size())
                        VX_debug_printf("      %lf\n", markers[i]);
                }
            }
        }
    }
    if (!error.empty())
        call.fail(error.substr(0, MARKER_TEXT_MAX));
    VX_debug_printf("   Returning previous noise markers: [%s]\n", previous.c_str());
    call.result(previous);
}

void legend_select(SCRIPT_CALL& call)
{
    const std::string name = call.text(0);
    if (call.count() == 1 && (strcasecmp(name.c_str(), "true") == 0 || strcasecmp(name.c_str(), "false") == 0)) {
        const bool shown = strcasecmp(name.c_str(), "true") == 0;
        {
            std::lock_guard hold(app_lock);
            for (VPVAL* e = legend_params.first(); e != nullptr; e = KVSTORE<VPVAL>::next(e))
                e->id = shown ? (e->id | LEGEND_SHOWN) : (e->id & ~LEGEND_SHOWN);
        }
        rebuild_legend_fields(false);
        call.result_bool(true);
        return;
    }
    bool was_shown = false;
    {
        std::lock_guard hold(app_lock);
        const VPVAL* entry = legend_params.find(name.c_str());
        if (entry == nullptr)
            call.fail("Invalid/unknown legend field name");
        was_shown = (entry->id & LEGEND_SHOWN) != 0;
    }
    if (call.count() > 1)
        set_legend_field_shown(name.c_str(), call.flag(1));
    call.result_bool(was_shown);
}
