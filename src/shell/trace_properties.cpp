#include "shell/trace_properties.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "core/dialog_help.h"
#include "core/dialog_store.h"
#include "core/message_boxes.h"
#include "core/reporting.h"
#include "model/deviation_autoscale_hold.h"
#include "model/plot_table.h"
#include "platform/ui/dialog.h"
#include "platform/ui/top_window_qt.h"
#include "render/plot/plot_state.h"
#include "render/window_layer.h"
#include "settings/settings.h"
#include "shell/plot_identity.h"

namespace {

constexpr int SPECTRUM_BITS = 0x2;
constexpr int PM_BITS = 0x1C;
constexpr int AM_BITS = 0xE0;
constexpr int LAST_RESCALE_TEXT = 1304;

std::unique_ptr<PHASE_RECORD> make_record(double t0, int capacity)
{
    return std::make_unique<PHASE_RECORD>(t0, capacity);
}

enum Kind { TEXT = KVDLG_TEXT, NUMBER = KVDLG_NUMBER, INTEGER = KVDLG_INTEGER, CHECK = KVDLG_CHECK_ALT };

struct FIELD {
    int control;
    const char* name;
    Kind kind;
    const char* add_default;   // added with this value when missing; null: bound only when present
    const char* min_text;
    const char* max_text;
    bool follows_busy;         // disabled while the plot is busy
    const char* caption = nullptr;
    uint32_t flag_word = 0;
};

const FIELD always_fields[] = {
    {1000, "Trace", TEXT, "", "", "", false, nullptr, 0x05000001},
    {1067, "Notes", TEXT, "", "", "", false, nullptr, 0x0A000001},
    {1055, "Instrument", TEXT, "", "", "", false, nullptr, 0xE6000001},
};

const FIELD phase_fields[] = {
    {1021, "Bin Density", INTEGER, nullptr, "1", "100", true},
    {1027, "Bin Threshold", INTEGER, nullptr, "1", "1000000", true},
    {1050, "Trace History", INTEGER, nullptr, "1", "1000", true},
    {1051, "Source A", TEXT, nullptr, "", "", false},
    {1052, "Source B", TEXT, nullptr, "", "", false},
    {1153, "Autoscale Deviation", CHECK, "False", "", "", false},
    {1028, "Min Sigma", NUMBER, nullptr, "1E-20", "1E+6", false, "Stability graph bottom"},
    {1029, "Max Sigma", NUMBER, nullptr, "1E-20", "1E+6", false, "Stability graph top"},
    {1030, "Min Tau (s)", NUMBER, nullptr, "1E-9", "1E+9", false, "Stability graph left"},
    {1031, "Max Tau (s)", NUMBER, nullptr, "1E-9", "1E+9", false, "Stability graph right"},
};

const FIELD spectrum_fields[] = {
    {1023, "FRQ Min Scale", NUMBER, nullptr, "-300", "300", false, "Spectrum Bottom"},
    {1024, "FRQ Max Scale", NUMBER, nullptr, "-300", "300", false, "Spectrum Top"},
    {1025, "FRQ Min Offset", NUMBER, nullptr, "-500E6", "500E6", false, "Spectrum Left"},
    {1026, "FRQ Max Offset", NUMBER, nullptr, "-500E6", "500E6", false, "Spectrum Right"},
};

const FIELD pm_fields[] = {
    {1114, "DUT Freq", NUMBER, "", "1E-15", "1E+15", false},
    {1151, "Auto DUT", CHECK, "True", "", "", false, "Use input frequency"},
    {1149, "Scale Jitter to DUT", CHECK, "True", "", "", false},
    {1150, "Scale PN to DUT", CHECK, "True", "", "", false},
    {1111, "Add'l PN Gain", NUMBER, "0.0", "-300.0", "300.0", false},
};

const FIELD noise_fields[] = {
    {1108, "L(f) Min Scale", NUMBER, nullptr, "-300", "100", false, "Noise Graph Bottom"},
    {1107, "L(f) Max Scale", NUMBER, nullptr, "-300", "100", false, "Noise Graph Top"},
    {1109, "PN Min Offset", NUMBER, nullptr, "0.0001", "100E6", false, "Noise Graph Left"},
    {1110, "PN Max Offset", NUMBER, nullptr, "0.0001", "100E6", false, "Noise Graph Right"},
    {1112, "Add'l AM Gain", NUMBER, nullptr, "-300.0", "300.0", false},
    {1113, "Spur Min Hz", NUMBER, "0.0", "0.0", "100000000", false},
    {1152, "Autoscale Noise", CHECK, "False", "", "", false},
};

constexpr int FIELD_CONTROLS[] = {1000, 1067, 1010, 1011, 1021, 1027, 1050, 1053, 1051, 1052, 1055, 1024, 1023,
                                  1025, 1026, 1107, 1108, 1109, 1110, 1028, 1029, 1030, 1031, 1111, 1112, 1113,
                                  1152, 1153, 1114, 1151, 1150, 1149};

KVDLGFIELD* add_entry(KVBASE& store, const char* name, Kind kind, const char* value, uint32_t flag_word)
{
    switch (kind) {
    case NUMBER: return store.adddbl(name, nullptr, value, flag_word, 0);
    case INTEGER: return store.addnum(name, nullptr, value, flag_word, 0);
    case CHECK: return store.addbool(name, nullptr, value, flag_word, 0);
    case TEXT: break;
    }
    return store.addstr(name, nullptr, value, flag_word, 0);
}

void bind(KVDLGFIELD* entry, const FIELD& field, bool busy)
{
    if (!entry)
        return;
    entry->kind = field.kind;
    entry->ctrl_ID = field.control;
    set_field_text(entry->caption, field.caption ? field.caption : field.name);
    set_field_text(entry->min_text, field.min_text);
    set_field_text(entry->max_text, field.max_text);
    if (field.add_default)
        set_field_text(entry->default_text, field.add_default);
    entry->enabled = !(field.follows_busy && busy);
}

template <size_t N>
void bind_group(KVBASE& store, const FIELD (&fields)[N], bool busy)
{
    for (const FIELD& field : fields) {
        KVDLGFIELD* entry = store.find(field.name);
        if (!entry && field.add_default)
            entry = add_entry(store, field.name, field.kind, field.add_default, field.flag_word);
        bind(entry, field, busy);
    }
}

// The entry with the value, added or replaced, and bound.
void bind_value(KVBASE& store, const FIELD& field, const char* value, bool busy)
{
    KVDLGFIELD* entry = store.find(field.name);
    if (entry)
        store.put(field.name, value);
    else
        entry = add_entry(store, field.name, field.kind, value, 0);
    bind(entry, field, busy);
}

const HELP_TOPIC help[] = {
    {1, 1, "OK", "Keeps the properties entered here and applies them to the plot."},
    {2, 2, "Cancel", "Closes the dialog and leaves the plot as it was."},
    {1000, 1000, "Caption", "The plot's caption, shown in the legend."},
    {1010, 1010, "Scale Factor",
     "Multiplies every phase value of the record by this factor. The previous factor applied is shown beside "
     "it. Undo restores the record."},
    {1011, 1011, "Sample Interval",
     "A new sample interval, in seconds, for the phase record. It must be a whole multiple of the present one: "
     "the record is then decimated, keeping every k-th point. This cannot be undone."},
    {1021, 1021, "Bin Density", "How many tau values per decade the deviation traces are computed for."},
    {1023, 1026, "Spectrum Graph Properties", "The ends of the frequency spectrum graph for this plot."},
    {1027, 1027, "Bin Threshold",
     "The fewest terms a deviation value needs before it is drawn."},
    {1028, 1031, "Stability Graph Properties",
     "The ends of the deviation graph for this plot. They take effect while the limits are not expanded "
     "automatically."},
    {1153, 1153, "Stability Graph Properties",
     "When checked, the deviation graph expands its limits automatically to hold the traces."},
    {1050, 1050, "Trace History", "How many successive windows of the record the deviation traces show."},
    {1051, 1052, "Source Labels", "The names of the two signals compared by the measurement."},
    {1053, 1053, "Phase Record Length",
     "Shortens the phase record to this many points, dropping the later ones. This cannot be undone."},
    {1055, 1055, "Instrument", "The instrument that made the measurement."},
    {1067, 1067, "Additional Notes", "Any notes to keep with the measurement."},
    {1107, 1110, "Noise Graph Properties", "The ends of the phase and AM noise graphs for this plot."},
    {1152, 1152, "Noise Graph Properties",
     "When checked, the noise graphs expand their limits automatically to hold the traces."},
    {1111, 1111, "Additional PN Gain", "A gain in dB added to the phase noise traces of this plot."},
    {1112, 1112, "Additional AM Gain", "A gain in dB added to the AM noise traces of this plot."},
    {1113, 1113, "Minimum Spur Offset", "Spurs closer to the carrier than this offset, in Hz, are not listed."},
    {1114, 1114, "Phase Noise / Jitter Scaling Options",
     "The frequency of the device under test, when it differs from the frequency measured."},
    {1151, 1151, "Phase Noise / Jitter Scaling Options",
     "When checked, the device under test is taken to run at the measured input frequency."},
    {1150, 1150, "Scale PN ...",
     "When checked, phase noise is scaled from the input frequency to the device's frequency."},
    {1149, 1149, "Scale Jitter ...",
     "When checked, jitter is worked out at the device's frequency rather than at the input frequency."},
};

void trace_properties_help(void*, UiDialog* dialog, int id)
{
    show_help_topic(dialog, help, static_cast<int>(std::size(help)), id);
}

std::vector<ControlSpec> dialog_controls()
{
    struct ROW {
        int label;
        const char* text;
        int control;
        ControlKind kind;
    };
    static const ROW left[] = {
        {id_static, "Caption:", 1000, ControlKind::edit},
        {id_static, "Notes:", 1067, ControlKind::edit},
        {id_static, "Instrument:", 1055, ControlKind::edit},
        {id_static, "Rescale factor:", 1010, ControlKind::edit},
        {id_static, "New t0 (s):", 1011, ControlKind::edit},
        {id_static, "Bin density:", 1021, ControlKind::edit},
        {id_static, "Bin threshold:", 1027, ControlKind::edit},
        {id_static, "Trace history:", 1050, ControlKind::edit},
        {id_static, "Record length:", 1053, ControlKind::edit},
        {id_static, "Source A:", 1051, ControlKind::edit},
        {id_static, "Source B:", 1052, ControlKind::edit},
        {id_static, "", 1153, ControlKind::check_box},
        {1032, "Stability graph bottom:", 1028, ControlKind::edit},
        {1033, "Stability graph top:", 1029, ControlKind::edit},
        {1034, "Stability graph left (s):", 1030, ControlKind::edit},
        {1035, "Stability graph right (s):", 1031, ControlKind::edit},
    };
    static const ROW right[] = {
        {id_static, "Spectrum bottom (dBm):", 1023, ControlKind::edit},
        {id_static, "Spectrum top (dBm):", 1024, ControlKind::edit},
        {id_static, "Spectrum left (Hz):", 1025, ControlKind::edit},
        {id_static, "Spectrum right (Hz):", 1026, ControlKind::edit},
        {id_static, "DUT frequency (Hz):", 1114, ControlKind::edit},
        {id_static, "", 1151, ControlKind::check_box},
        {id_static, "", 1149, ControlKind::check_box},
        {id_static, "", 1150, ControlKind::check_box},
        {id_static, "Additional PN gain (dB):", 1111, ControlKind::edit},
        {id_static, "Noise graph bottom (dBc/Hz):", 1108, ControlKind::edit},
        {id_static, "Noise graph top (dBc/Hz):", 1107, ControlKind::edit},
        {id_static, "Noise graph left (Hz):", 1109, ControlKind::edit},
        {id_static, "Noise graph right (Hz):", 1110, ControlKind::edit},
        {id_static, "Additional AM gain (dB):", 1112, ControlKind::edit},
        {id_static, "Minimum spur offset (Hz):", 1113, ControlKind::edit},
        {id_static, "", 1152, ControlKind::check_box},
    };
    static const struct {
        int id;
        const char* text;
    } check_texts[] = {
        {1153, "Expand graph limits automatically"}, {1151, "Use input frequency"},
        {1149, "Scale jitter to DUT"},               {1150, "Scale PN to DUT"},
        {1152, "Expand noise graph limits automatically"},
    };
    std::vector<ControlSpec> controls;
    const auto add_rows = [&](const auto& rows, int x) {
        int y = 7;
        for (const ROW& row : rows) {
            if (row.kind == ControlKind::check_box) {
                const char* text = "";
                for (const auto& c : check_texts)
                    if (c.id == row.control)
                        text = c.text;
                controls.push_back({row.control, row.kind, text, x, y, 200, 12});
            } else {
                controls.push_back({row.label, ControlKind::static_text, row.text, x, y + 2, 95, 10});
                controls.push_back({row.control, row.kind, "", x + 100, y, 100, 13});
            }
            y += 16;
        }
    };
    add_rows(left, 7);
    add_rows(right, 217);
    controls.push_back({LAST_RESCALE_TEXT, ControlKind::static_text, "", 7, 265, 200, 10});
    controls.push_back({1036, ControlKind::static_text, "Sigma limits", 317, 265, 50, 10, cs_hidden});
    controls.push_back({1037, ControlKind::static_text, "Tau limits", 367, 265, 50, 10, cs_hidden});
    controls.push_back({id_ok, ControlKind::button, "OK", 312, 280, 50, 14, cs_default});
    controls.push_back({id_cancel, ControlKind::button, "Cancel", 367, 280, 50, 14});
    controls.push_back({HELP_TITLE_ID, ControlKind::static_text, "", 7, 300, 410, 10});
    controls.push_back({HELP_TEXT_ID, ControlKind::static_text, "Static help text goes here", 7, 312, 410, 36});
    return controls;
}

void show_last_rescale(UiDialog* dialog, KVBASE& store)
{
    const KVDLGFIELD* entry = store.find("$last_phase_rescale");
    if (!entry)
        return;
    const char* text = entry->str();
    if (std::fabs(std::atof(text) - 1) <= 1e-30)
        return;
    char shown[KVDLG_TEXT_SIZE + 3];
    std::snprintf(shown, sizeof shown, "(%s)", text);
    dialog_set_text(dialog, LAST_RESCALE_TEXT, shown);
}

bool trace_properties_dialog_proc(UiDialog* dialog, DialogEvent event, int id, int, void* user)
{
    KVBASE& store = *static_cast<KVBASE*>(user);
    switch (event) {
    case DialogEvent::init:
        start_hover_help(dialog);
        place_dialog(dialog, "Edit trace properties");
        for (const int control : FIELD_CONTROLS)
            dialog_enable(dialog, control, false);
        show_last_rescale(dialog, store);
        store.to_dialog(dialog, true, false);
        update_trace_property_controls(dialog);
        return true;
    case DialogEvent::timer:
        if (id == HELP_TIMER_ID && dialog_busy_count == 0) {
            update_trace_property_controls(dialog);
            poll_dialog_help(dialog, trace_properties_help, nullptr);
        }
        return true;
    case DialogEvent::command:
        if (dialog_busy_count != 0)
            return true;
        if (id == id_ok) {
            if (store.from_dialog(dialog, nullptr, false)) {
                dialog_kill_timer(dialog, HELP_TIMER_ID);
                dialog_end(dialog, 1);
            }
        } else if (id == id_cancel) {
            dialog_kill_timer(dialog, HELP_TIMER_ID);
            dialog_end(dialog, 0);
        }
        return true;
    }
    return false;
}

// An integer entry of the store, reported as the store reports when missing or of another type.
int read_num(KVBASE& store, const char* name, int fallback)
{
    const KVDLGFIELD* entry = store.find(name);
    if (!entry) {
        store.report(KV_WARNING, "KVAL warning: num(%s) not found", name);
        return fallback;
    }
    if (entry->type != KV_S32) {
        store.report(KV_ERROR, "KVAL error: num(%s) incompatible type", name);
        return fallback;
    }
    return entry->num_value();
}

double read_dbl(KVBASE& store, const char* name, double fallback)
{
    const KVDLGFIELD* entry = store.find(name);
    return entry && entry->type == KV_DBL ? entry->dbl_value() : fallback;
}

int records_of(const SOURCE& plot) { return plot.n_records < 2 ? 1 : 2; }

void rebuild_records_unmarked(SOURCE& plot)
{
    for (int r = 0; r < records_of(plot); r++) {
        if (!plot.P[r])
            continue;
        plot.P[r]->rebuild_from_phase();
        plot.P[r]->rebuilt = false;
    }
}

// Truncates the records after asking; true when it happened.
bool truncate_after_asking(SOURCE& plot, int count, int new_length)
{
    if (new_length <= 2) {
        VX_failure_printf("Truncation would leave fewer than 3 points in phase record");
        return false;
    }
    if (new_length > count) {
        VX_failure_printf("Phase record size cannot be increased");
        return false;
    }
    if (!confirm_yes_no(kwl_main_window(), "Warning",
                        "This operation cannot be undone.  Are you sure you wish to truncate the %d-point phase "
                        "record to %d points?",
                        count, new_length))
        return false;
    plot.stop_thread();
    SOURCE_LOCK hold(plot);
    plot.free_deviation_arrays();
    plot.truncate_records(new_length);
    plot.record_actual_duration();
    plot.apply_attributes(true);
    rebuild_records_unmarked(plot);
    plot.unsaved = 1;
    plot_state.select_view = '0';
    plot_state.drag_mode = 0;
    VX_status_printf("Phase record truncated from %d points to %d points", count, new_length);
    return true;
}

// The decimation factor of a new sample interval, after the checks and the question; 0 for none.
int decimation_after_asking(const SOURCE& plot, double old_t0, double new_t0)
{
    if (!(std::fabs(new_t0 - old_t0) > 1e-9))
        return 0;
    const double k = std::round(new_t0 / old_t0);
    if (!(k >= 1) || std::fabs(new_t0 - k * old_t0) > 1e-9) {
        VX_failure_printf("Cannot resample phase record: new t0 must be integer multiple of old t0");
        return 0;
    }
    if (plot.P[0]->count / k < 3) {
        VX_failure_printf("Resampling operation would leave too few data points -- choose a smaller sample interval");
        return 0;
    }
    const int factor = static_cast<int>(k);
    if (!confirm_yes_no(kwl_main_window(), "Warning",
                        "This operation cannot be undone.  Are you sure you wish to decimate the phase record by "
                        "%d:1?",
                        factor))
        return 0;
    return factor;
}

void rescale_records(SOURCE& plot, double factor)
{
    for (int r = 0; r < records_of(plot); r++) {
        if (!plot.P[r])
            continue;
        PHASE_RECORD& record = *plot.P[r];
        double* x = record.snapshot();
        for (int i = 0; i < record.count; i++)
            x[i] *= factor;
        record.rebuild_from_phase();
    }
    VX_status_printf("Phase data rescaled by %lG:1", factor);
}

}  // namespace

PHASE_RECORD_MAKER make_decimated_record = make_record;

void build_trace_property_store(const SOURCE& plot, KVBASE& store, int count, bool busy)
{
    bind_group(store, always_fields, busy);
    if (plot.has_phase_data()) {
        char text[64];
        bind_value(store, {1010, "Rescale Factor", NUMBER, "1.0", "|1E-18|", "|1E+18|", true}, "1.0", busy);
        const KVDLGFIELD* interval = store.find("Sample Interval");
        bind_value(store, {1011, "New t0", NUMBER, "", "|1E-9|", "|1E+9|", true}, interval ? interval->str() : "",
                   busy);
        bind_group(store, phase_fields, busy);
        std::snprintf(text, sizeof text, "%d", count);
        const FIELD length = {1053, "New record length", INTEGER, "", "3", text, true};
        bind_value(store, length, text, busy);
        // The range's upper end is the present count.
        if (KVDLGFIELD* entry = store.find("New record length"))
            set_field_text(entry->max_text, text);
    }
    const int flags = plot.FPN.flags;
    if (flags & SPECTRUM_BITS)
        bind_group(store, spectrum_fields, busy);
    if (flags & PM_BITS)
        bind_group(store, pm_fields, busy);
    if (flags & (PM_BITS | AM_BITS))
        bind_group(store, noise_fields, busy);
}

bool run_trace_properties_dialog(KVBASE& store)
{
    const std::vector<ControlSpec> controls = dialog_controls();
    const DialogSpec spec = {"Edit trace properties", 424, 352, controls.data(), controls.size()};
    return dialog_run(spec, ui::top_window_handle(), trace_properties_dialog_proc, &store) == 1;
}

void update_trace_property_controls(UiDialog* dialog)
{
    if (dialog_is_enabled(dialog, 1111)) {
        const bool own_dut = dialog_check(dialog, 1151) == 0;
        for (const int id : {1114, 1150, 1149})
            dialog_enable(dialog, id, own_dut);
    }
    const bool limits = dialog_is_enabled(dialog, 1153) && dialog_check(dialog, 1153) == 0;
    for (int id = 1028; id <= 1037; id++)
        dialog_enable(dialog, id, limits);
}

bool decimate_phase_records(SOURCE& plot, int k, double new_t0)
{
    const int count = plot.P[0]->count;
    const int kept = (count + k - 1) / k;
    std::unique_ptr<PHASE_RECORD> fresh[2];
    for (int r = 0; r < records_of(plot); r++) {
        fresh[r] = make_decimated_record(new_t0, kept);
        if (!fresh[r] || !fresh[r]->valid) {
            VX_failure_printf("Insufficient memory for phase-resampling operation");
            return false;
        }
        const PHASE_RECORD& old = *plot.P[r];
        fresh[r]->set_freq(old.freq, old.nominal);
        for (int i = 0; i < std::min(count, old.count); i += k)
            if (!fresh[r]->add_sample(old.x[i], FullMode::refuse, false))
                break;
        fresh[r]->rebuilt = false;
    }
    SOURCE_LOCK hold(plot);
    plot_state.select_view = '0';
    plot_state.drag_mode = 0;
    for (int r = 0; r < records_of(plot); r++)
        plot.P[r] = std::move(fresh[r]);
    if (KVAL* interval = plot.attributes.find("Sample Interval"))
        interval->set_dbl(new_t0);
    else
        plot.attributes.adddbl("Sample Interval", new_t0, 0, 0);
    plot.apply_attributes(false);
    plot.record_length = plot.P[0]->count;
    plot.record_actual_duration();
    VX_status_printf("Phase data downsampled by %d:1", k);
    return true;
}

void apply_trace_properties(SOURCE& plot, KVBASE& store, int old_count, bool busy)
{
    {
        SOURCE_LOCK hold(plot);
        plot.attributes.assign(store);
        plot.unsaved = 1;
        expire_axis_hysteresis();
        last_graph_view = 0;
    }
    if (busy || !plot.P[0]) {
        plot.apply_attributes(false);
        return;
    }
    const bool settings_changed = read_num(store, "Bin Density", 29) != plot.bin_density ||
                                  read_num(store, "Bin Threshold", 4) != plot.bin_threshold ||
                                  read_num(store, "Trace History", 1) != plot.trace_history;
    const int new_length = read_num(store, "New record length", old_count);
    const bool truncated = new_length != old_count && truncate_after_asking(plot, old_count, new_length);

    const double factor = read_dbl(store, "Rescale Factor", 1);
    const bool rescale = factor != 1 && plot.has_phase_data();
    if (rescale) {
        char text[64];
        std::snprintf(text, sizeof text, "%lG", factor);
        if (!plot.attributes.find("$last_phase_rescale"))
            plot.attributes.addstr("$last_phase_rescale", nullptr, text, 0, 0);
        else
            plot.attributes.put("$last_phase_rescale", text);
    }
    const double old_t0 = read_dbl(store, "Sample Interval", 0);
    const double new_t0 = read_dbl(store, "New t0", old_t0);
    const int k = decimation_after_asking(plot, old_t0, new_t0);

    if (!(settings_changed || truncated || rescale || k > 0)) {
        plot.apply_attributes(false);
        return;
    }
    plot.stop_thread();
    {
        SOURCE_LOCK hold(plot);
        plot.free_deviation_arrays();
    }
    plot.apply_attributes(false);
    if (rescale)
        rescale_records(plot, factor);
    if (k > 0)
        decimate_phase_records(plot, k, new_t0);
    plot.sync_legend_flags();
    SOURCE_LOCK hold(plot);
    plot.free_deviation_arrays();
    plot.create_deviation_arrays();
    plot.start_refresh();
}

void edit_trace_properties(int position)
{
    SOURCE* plot = source_at_display_position(position);
    if (!plot) {
        VX_user_error_printf("No trace selected");
        return;
    }
    KVBASE store;
    int count = 0;
    bool busy = false;
    PLOT_IDENTITY identity;
    {
        SOURCE_LOCK hold(*plot);
        identity = PLOT_IDENTITY::of(*plot);
        store.assign(plot->attributes);
        busy = plot->owner->hSourceThread && plot->owner->command != CMD_REFRESH;
        count = plot->P[0] ? plot->P[0]->count : 0;
        build_trace_property_store(*plot, store, count, busy);
    }
    if (!run_trace_properties_dialog(store))
        return;
    if (!identity.same_as(source_at_display_position(position)))
        return;
    apply_trace_properties(*plot, store, count, busy);
}
