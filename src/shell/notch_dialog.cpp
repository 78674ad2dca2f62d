#include "shell/notch_dialog.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <utility>

#include "core/dialog_help.h"
#include "core/message_boxes.h"
#include "model/source.h"
#include "platform/dsp/tone_search.h"
#include "platform/ui/dialog.h"
#include "platform/ui/top_window.h"
#include "platform/ui/top_window_qt.h"
#include "settings/settings.h"

namespace {

constexpr int CENTRE = 1180;
constexpr int NOTCH_Q = 1181;
constexpr int SEARCH = 1300;
constexpr int RESTORE_DEFAULTS = 1301;
constexpr int RANGE_FROM = 1302;
constexpr int RANGE_TO = 1303;
constexpr int DEFAULT_RANGE = 1670;

constexpr double DEFAULT_CENTRE = 60;
constexpr double DEFAULT_Q = 50;
constexpr int MAX_SEARCH_POINTS = 524288;

const ControlSpec controls[] = {
    {id_static, ControlKind::static_text, "Center frequency (Hz):", 7, 9, 90, 10},
    {CENTRE, ControlKind::edit, "", 100, 7, 80, 14},
    {SEARCH, ControlKind::button, "Search", 185, 7, 50, 14},
    {id_static, ControlKind::static_text, "Notch Q:", 7, 27, 90, 10},
    {NOTCH_Q, ControlKind::edit, "", 100, 25, 80, 14},
    {id_static, ControlKind::static_text, "Search from (Hz):", 7, 45, 90, 10},
    {RANGE_FROM, ControlKind::edit, "", 100, 43, 80, 14},
    {id_static, ControlKind::static_text, "to (Hz):", 7, 63, 90, 10},
    {RANGE_TO, ControlKind::edit, "", 100, 61, 80, 14},
    {DEFAULT_RANGE, ControlKind::button, "Set default range", 185, 52, 70, 14},
    {RESTORE_DEFAULTS, ControlKind::button, "Restore defaults", 7, 84, 70, 14},
    {id_ok, ControlKind::button, "Apply filter", 150, 84, 50, 14, cs_default},
    {id_cancel, ControlKind::button, "Cancel", 205, 84, 50, 14},
    {HELP_TITLE_ID, ControlKind::static_text, "", 7, 106, 248, 10},
    {HELP_TEXT_ID, ControlKind::static_text, "Static help text goes here", 7, 118, 248, 40},
};

const HELP_TOPIC help[] = {
    {id_ok, id_ok, "Apply filter", "Filters the phase record of the plot with the notch described here."},
    {id_cancel, id_cancel, "Cancel", "Closes the dialog without changing the plot."},
    {CENTRE, CENTRE, "Center frequency",
     "The frequency, in Hz, that the notch removes. It must lie below the plot's Nyquist frequency."},
    {NOTCH_Q, NOTCH_Q, "Notch Q",
     "The quality factor of the notch: its centre frequency divided by its width. Higher values remove a "
     "narrower band. The default is 50; the smallest allowed is 2."},
    {SEARCH, SEARCH, "Search",
     "Finds the strongest tone of the phase record within the search range and enters its frequency as the "
     "centre. The default range leaves out 2 per cent of the Nyquist frequency at either end."},
    {RESTORE_DEFAULTS, RESTORE_DEFAULTS, "Restore defaults",
     "Sets the centre frequency to 60 Hz, the Q to 50 and the search range to its default."},
    {RANGE_FROM, RANGE_TO, "Spur identification limits",
     "The frequency range, in Hz, that Search looks in. By default it leaves out 2 per cent of the Nyquist "
     "frequency at either end."},
    {DEFAULT_RANGE, DEFAULT_RANGE, "Spur identification limits",
     "Sets the search range to its default, which leaves out 2 per cent of the Nyquist frequency at either end."},
};

struct NOTCH_DIALOG {
    SOURCE& plot;
    double nyquist;
};

void set_number(UiDialog* dialog, int id, const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    dialog_set_text(dialog, id, text);
}

// Text that reads as no number gives the fallback.
double read_number(UiDialog* dialog, int id, double fallback)
{
    char text[256];
    dialog_text(dialog, id, text, sizeof text);
    double value = fallback;
    if (std::sscanf(text, "%lf", &value) != 1)
        return fallback;
    return value;
}

void show_default_range(UiDialog* dialog, double nyquist)
{
    set_number(dialog, RANGE_FROM, "%.5lf", 0.02 * nyquist);
    set_number(dialog, RANGE_TO, "%.5lf", nyquist - 0.02 * nyquist);
}

bool valid_range(double from, double to, double nyquist)
{
    return from > 0 && from < nyquist && to > 0 && to < nyquist && from < to;
}

void error_box(const char* format, double value)
{
    message_box_printf("Error", format, value);
}

bool apply(UiDialog* dialog, const NOTCH_DIALOG& state)
{
    const double centre = read_number(dialog, CENTRE, 0);
    const double q = read_number(dialog, NOTCH_Q, 0);
    if (!(centre > 1e-10)) {
        message_box_printf("Error", "Center frequency must be positive");
        return false;
    }
    if (!(centre < state.nyquist - 1e-10)) {
        error_box("Center frequency cannot exceed selected plot's Nyquist frequency (%lf Hz)", state.nyquist);
        return false;
    }
    if (!(q >= 2)) {
        message_box_printf("Error", "Q cannot be less than 2");
        return false;
    }
    INI_notch_CF = centre;
    INI_notch_Q = q;
    const double from = read_number(dialog, RANGE_FROM, -1);
    const double to = read_number(dialog, RANGE_TO, -1);
    if (!valid_range(from, to, state.nyquist)) {
        error_box("Search range must begin above 0 Hz and end below %.1lf Hz", state.nyquist);
        return false;
    }
    INI_notch_range_f0 = from;
    INI_notch_range_f1 = to;
    return true;
}

void search(UiDialog* dialog, const NOTCH_DIALOG& state)
{
    const PHASE_RECORD* record = state.plot.P[0].get();
    const int count = record ? record->count : 0;
    if (count < 64) {
        message_box_printf("Error", "At least 64 points required");
        return;
    }
    const double from = read_number(dialog, RANGE_FROM, -1);
    const double to = read_number(dialog, RANGE_TO, -1);
    if (!valid_range(from, to, state.nyquist)) {
        error_box("Search range must begin above 0 Hz and end below %.3lf Hz", state.nyquist);
        return;
    }
    int n = 64;
    if (count > 128)
        while (n * 2 < count && n * 2 <= MAX_SEARCH_POINTS)
            n *= 2;
    ui::show_wait_cursor(true);
    const double tone = DSP_dominant_tone(record->x.data(), n, 1.0 / state.plot.tau0, from, to);
    ui::show_wait_cursor(false);
    if (tone > 0)
        set_number(dialog, CENTRE, "%lf", tone);
    else
        message_box_printf("Error", "Couldn't identify dominant tone -- must enter frequency manually");
}

void notch_dialog_help(void*, UiDialog* dialog, int id)
{
    show_help_topic(dialog, help, static_cast<int>(std::size(help)), id);
}

void init(UiDialog* dialog, const NOTCH_DIALOG& state)
{
    set_number(dialog, CENTRE, "%.5lf", INI_notch_CF);
    set_number(dialog, NOTCH_Q, "%.1lf", INI_notch_Q);
    double from = INI_notch_range_f0;
    double to = INI_notch_range_f1;
    if (to < from)
        std::swap(from, to);
    if (from < 0)
        from = 0.02 * state.nyquist;
    if (to > 1e9)
        to = state.nyquist - 0.02 * state.nyquist;
    set_number(dialog, RANGE_FROM, "%.5lf", from);
    set_number(dialog, RANGE_TO, "%.5lf", to);
    place_dialog(dialog, "Apply notch filter to phase record");
    start_hover_help(dialog);
    dialog_set_focus(dialog, id_ok);
}

bool notch_dialog_proc(UiDialog* dialog, DialogEvent event, int id, int, void* user)
{
    const NOTCH_DIALOG& state = *static_cast<NOTCH_DIALOG*>(user);
    switch (event) {
    case DialogEvent::init:
        init(dialog, state);
        return true;
    case DialogEvent::timer:
        if (id == HELP_TIMER_ID && dialog_busy_count == 0)
            poll_dialog_help(dialog, notch_dialog_help, nullptr);
        return true;
    case DialogEvent::command:
        if (dialog_busy_count != 0)
            return true;
        switch (id) {
        case id_ok:
            if (apply(dialog, state)) {
                dialog_kill_timer(dialog, HELP_TIMER_ID);
                dialog_end(dialog, 1);
            }
            break;
        case id_cancel:
            dialog_kill_timer(dialog, HELP_TIMER_ID);
            dialog_end(dialog, 0);
            break;
        case SEARCH:
            search(dialog, state);
            break;
        case RESTORE_DEFAULTS:
            set_number(dialog, CENTRE, "%.6lf", DEFAULT_CENTRE);
            set_number(dialog, NOTCH_Q, "%.1lf", DEFAULT_Q);
            show_default_range(dialog, state.nyquist);
            break;
        case DEFAULT_RANGE:
            show_default_range(dialog, state.nyquist);
            break;
        default:
            break;
        }
        return true;
    }
    return false;
}

}  // namespace

bool run_notch_dialog(SOURCE& plot)
{
    NOTCH_DIALOG state{plot, 0.5 / plot.tau0};
    const DialogSpec spec = {"Apply notch filter to phase record", 262, 162, controls, std::size(controls)};
    return dialog_run(spec, ui::top_window_handle(), notch_dialog_proc, &state) == 1;
}
