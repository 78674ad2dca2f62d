// Boxed labels, the cursor readout and the hints over the graph.
#include "render/plot/readout.h"

#include "core/c_locale.h"
#include "core/reporting.h"
#include "core/time_text.h"
#include "model/source.h"
#include "model/view_letters.h"
#include "platform/dsp/frequency_text.h"
#include "platform/dsp/number_text.h"
#include "render/plot/plot_slots.h"
#include "render/plot/plot_state.h"
#include "render/window_layer.h"
#include "render/layout/main_layout.h"
#include "settings/settings.h"
#include "render/views/axis_transforms.h"
#include "render/views/label_text.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace {

constexpr int LABEL_TEXT_MAX = 512;   // 511 characters and the terminator
constexpr int READOUT_TEXT_SIZE = 128;
constexpr double MJD_UNIX_EPOCH = 40587;
constexpr double SECONDS_1601_TO_1970 = 11644473600.0;

struct READOUT {
    char position[READOUT_TEXT_SIZE];
    char value[READOUT_TEXT_SIZE];
    int position_width_u;   // box widths in main_font_px
    int value_width_u;
    bool calendar;          // shown in the selected plot's colour
};

void tidy(char* text)
{
    clean_num(text, READOUT_TEXT_SIZE);
}

void number_text(char* text, const char* prefix, const char* fmt, double value)
{
    char number[READOUT_TEXT_SIZE];
    c_snprintf(number, sizeof number, fmt, value);
    tidy(number);
    cut_printf(text, READOUT_TEXT_SIZE, "%s%s", prefix, number);
}

// The level difference of a rectangle or selection in the spectrum and noise views, with its
// one decimal kept.
void level_difference_text(char* text, double decibels)
{
    c_snprintf(text, READOUT_TEXT_SIZE, "d=%0.1lf dB", decibels);
}

void duration_text(char* text, const char* prefix, double seconds)
{
    char duration[READOUT_TEXT_SIZE];
    format_duration(static_cast<int64_t>(std::llround(seconds * 1e6)), duration, sizeof duration, true, true, true);
    tidy(duration);
    cut_printf(text, READOUT_TEXT_SIZE, "%s%s", prefix, duration);
}

// Time texts of the phase and frequency views: a duration with 'h', else seconds.
void time_text(char* text, const char* prefix, double seconds, bool hms)
{
    if (hms) {
        duration_text(text, prefix, seconds);
        return;
    }
    char tau[LABEL_TEXT_SIZE];
    tau_text(seconds, true, tau, sizeof tau, true);
    cut_printf(text, READOUT_TEXT_SIZE, "%s%s", prefix, tau);
}

bool pointer_in_graph(int x, int y)
{
    return x >= graph_pane->x0 && x <= graph_pane->x1 && y >= graph_pane->y0 && y <= graph_pane->y1;
}

bool rectangle_or_selection(const PLOT_STATE* ps, int family, double* dx, double* dy,
                            double (*x_of)(double), double (*y_of)(double))
{
    if (ps->drag_mode == 4) {
        *dx = x_of(ps->drag_rect.x1) - x_of(ps->drag_rect.x0);
        *dy = y_of(ps->drag_rect.y0) - y_of(ps->drag_rect.y1);
        return true;
    }
    if (ps->select_view != '0' && measurement_family(ps->select_view) == family) {
        *dx = ps->selection.x1 - ps->selection.x0;
        *dy = ps->selection.y1 - ps->selection.y0;
        return true;
    }
    return false;
}

void deviation_readout(READOUT& r, double column, double row)
{
    const double tau = pixel_to_log_x_raw(column);
    const bool hms = INI_cursor_meas == 'h' && tau > 1;
    if (hms) {
        duration_text(r.position, "", tau);
    } else {
        tau_text(tau, true, r.position, sizeof r.position, false);
    }
    number_text(r.value, "", "%.2lE", pixel_to_log_y(row));
    r.position_width_u = hms ? 14 : 8;
    r.value_width_u = 7;
}

void phase_frequency_readout(const PLOT_STATE* ps, READOUT& r, double column, double row, double start_mjd,
                             bool* differences)
{
    const bool hms = INI_cursor_meas == 'h';
    const char* value_format = INI_measurement == 'f' ? "%+0.2lE" : "%+0.2lEs";
    double dt = 0;
    double dv = 0;
    *differences = rectangle_or_selection(ps, FAMILY_PHASE_FREQUENCY, &dt, &dv, pixel_to_lin_x, pixel_to_lin_y);
    if (*differences) {
        time_text(r.position, "dt=", dt, hms);
        number_text(r.value, "d=", value_format, dv);
        r.position_width_u = hms ? 15 : 12;
        r.value_width_u = 14;
        return;
    }
    const double t = pixel_to_lin_x(column);
    r.calendar = !hms && INI_cursor_meas != 's' && start_mjd != 0;
    if (r.calendar) {
        const double us_since_1601 =
            (t / 86400 + start_mjd - MJD_UNIX_EPOCH) * 86400e6 + SECONDS_1601_TO_1970 * 1e6;
        format_date_time(r.position, sizeof r.position, static_cast<int64_t>(us_since_1601), nullptr, nullptr);
    } else {
        time_text(r.position, "", t, hms);
    }
    number_text(r.value, "", value_format, pixel_to_lin_y(row));
    r.position_width_u = hms ? 12 : (r.calendar ? 20 : 9);
    r.value_width_u = 11;
}

void spectrum_readout(const PLOT_STATE* ps, READOUT& r, double column, double row, bool* differences)
{
    double df = 0;
    double dl = 0;
    *differences = rectangle_or_selection(ps, FAMILY_SPECTRUM, &df, &dl, pixel_to_lin_x, pixel_to_lin_y);
    char frequency[LABEL_TEXT_SIZE];
    if (*differences) {
        cut_printf(r.position, sizeof r.position, "df=%s", freq_khz_text(df, frequency, sizeof frequency));
        level_difference_text(r.value, dl);
    } else {
        cut_printf(r.position, sizeof r.position, "%s",
                      freq_khz_text(pixel_to_lin_x(column), frequency, sizeof frequency));
        number_text(r.value, "", "%0.1lf dBm", pixel_to_lin_y(row));
    }
}

void noise_readout(const PLOT_STATE* ps, READOUT& r, double column, double row, bool* differences)
{
    double df = 0;
    double dl = 0;
    *differences =
        rectangle_or_selection(ps, measurement_family(INI_measurement), &df, &dl, pixel_to_log_x_raw, pixel_to_lin_y);
    char frequency[LABEL_TEXT_SIZE];
    if (*differences) {
        cut_printf(r.position, sizeof r.position, "df=%s", fine_freq_printf(df, 1, frequency, sizeof frequency));
        level_difference_text(r.value, dl);
    } else {
        cut_printf(r.position, sizeof r.position, "%s",
                      fine_freq_printf(pixel_to_log_x(column), 1, frequency, sizeof frequency));
        c_snprintf(r.value, sizeof r.value, "%0.1lf dBc/Hz", pixel_to_lin_y(row));
    }
}

}  // namespace

int draw_label_printf(PLOT_STATE* ps, const KWL_PANE& pane, int x, int y, uint32_t box_colour, int width,
                      const char* fmt, ...)
{
    char text[LABEL_TEXT_MAX];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    if (width == -1)
        width = static_cast<int>(std::lround(kwl_text_width(main_font, text, false)));
    const int u = main_font_px;
    const int box_width = 2 * u + width + 4;
    const int left = x >= 0 ? x : -x - box_width;
    const int right = left + box_width;
    pane_fill_rect(pane, left, y, right, y + label_pitch, box_colour);
    pane_draw_rect(pane, left + 2, y + 2, right - 2, y + label_pitch - 2, ps->colors[PC_TAG_FRAME]);
    pane_draw_text(pane, left + u + 2, y + 5, main_font, text, ps->colors[PC_WHITE_TEXT]);
    text_palette[1] = ps->colors[PC_BLACK_TEXT];
    return box_width;
}

int draw_cursor_readout(PLOT_STATE* ps, int y, int mouse_x, int mouse_y)
{
    if (!kwl_active || INI_cursor_meas == '0' || !ps->graph_valid || !pointer_in_graph(mouse_x, mouse_y))
        return y;
    int slot = -1;
    if (selected_source(&slot) == nullptr)
        return y;

    const double column = mouse_x - graph_pane->x0;
    const double row = mouse_y - graph_pane->y0;
    const int u = main_font_px;
    const int xg = graph_pane->x0;
    const int xc = chart_pane->x0;
    const int xr = chart_pane->x1;
    const uint32_t query = ps->colors[PC_CURSOR_QUERY];
    READOUT r{};
    bool differences = false;
    int position_x = 0;
    int value_x = 0;

    switch (const int family = measurement_family(INI_measurement)) {
    case FAMILY_DEVIATION:
        deviation_readout(r, column, row);
        position_x = xc + 4;
        value_x = xc + (r.position_width_u == 14 ? 17 : 11) * u + 4;
        break;
    case FAMILY_PHASE_FREQUENCY: {
        phase_frequency_readout(ps, r, column, row, sources[slot].mjd, &differences);
        const bool hms = INI_cursor_meas == 'h';
        const int p = differences ? (hms ? 18 : 15) : (hms ? 15 : (r.calendar ? 23 : 12));
        const int value_width = r.value_width_u * u;
        if (xg + (p + 2) * u + value_width - 4 < graph_pane->x1) {
            value_x = xg + p * u;
            position_x = xg;
        } else {
            value_x = xr - 2 * u - value_width - 4;
            position_x = xc;
        }
        break;
    }
    case FAMILY_SPECTRUM:
    case FAMILY_PHASE_NOISE:
    case FAMILY_AM_NOISE: {
        if (family == FAMILY_SPECTRUM)
            spectrum_readout(ps, r, column, row, &differences);
        else
            noise_readout(ps, r, column, row, &differences);
        const int h = differences ? 14 : 11;
        const int g = differences ? 12 : 6;
        const int f = h + 4;
        r.value_width_u = h;
        r.position_width_u = differences ? 12 : 9;
        const int xs = family == FAMILY_SPECTRUM ? xg - 4 : xg;
        if (xs + (g + h - f + 23) * u < graph_pane->x1) {
            position_x = xs + 4;
            value_x = xs + (g - f + 21) * u + 4;
        } else {
            value_x = xr - 2 * u - h * u - 4;
            position_x = xc;
        }
        break;
    }
    default:
        return y;
    }

    const uint32_t colour =
        r.calendar ? ps->colors[PC_TRACE_1 + std::clamp(INI_selected_source, 0, MAX_SOURCES - 1)] : query;
    draw_label_printf(ps, *overlay_pane, position_x, y, colour, r.position_width_u * u, "%s", r.position);
    draw_label_printf(ps, *overlay_pane, value_x, y, colour, r.value_width_u * u, "%s", r.value);
    return y + LABEL_ROW_STEP;
}

int draw_status_hints(PLOT_STATE* ps, int x, int y)
{
    const int view = INI_measurement;
    const int family = measurement_family(view);
    const auto same_family = [family](int letter) { return letter != '0' && measurement_family(letter) == family; };
    const char* hint = nullptr;
    if (ps->drag_mode == 4)
        hint = "Right-click to abort";
    else if (same_family(ps->select_view))
        hint = "Right-click to deselect";
    else if (same_family(ps->zoom_view))
        hint = "Right-click to unzoom";
    const uint32_t colour = ps->colors[PC_PROMPT_LABEL];
    if (hint != nullptr) {
        draw_label_printf(ps, *overlay_pane, x, y, colour, -1, "%s", hint);
        y += LABEL_ROW_STEP;
    }
    if (ps->latch_view == view) {
        draw_label_printf(ps, *overlay_pane, x, y, colour, -1, "Y axis latched - press Scroll Lock to unlatch");
        y += LABEL_ROW_STEP;
    }
    return y;
}
