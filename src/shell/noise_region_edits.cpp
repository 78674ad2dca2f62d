#include "shell/noise_region_edits.h"

#include <strings.h>

#include <cmath>
#include <cstdio>

#include "core/reporting.h"
#include "model/plot_table.h"
#include "model/view_letters.h"
#include "render/plot/plot_state.h"
#include "shell/record_edits.h"
#include "settings/settings.h"

namespace {

constexpr int PM_NOISE_BITS = 0x1C;
constexpr int AM_NOISE_BITS = 0xE0;

bool in_noise_view()
{
    const int family = measurement_family(INI_measurement);
    if (family == FAMILY_PHASE_NOISE || family == FAMILY_AM_NOISE)
        return true;
    VX_user_error_printf("Phase noise/AM noise traces only");
    return false;
}

bool pm_view() { return INI_measurement == 'P'; }

SPUR_TABLE& table_of_view(SOURCE& plot) { return pm_view() ? plot.PN_spurs : plot.AM_spurs; }

double dbl_attribute(const SOURCE& plot, const char* name, double fallback)
{
    const KVAL* entry = plot.attributes.find(name);
    return entry && entry->type == KV_DBL ? entry->dbl_value() : fallback;
}

// The gain the noise traces of the view are drawn with.
double display_gain(const SOURCE& plot)
{
    if (!pm_view())
        return dbl_attribute(plot, "Add'l AM Gain", 0);
    double gain = dbl_attribute(plot, "Add'l PN Gain", 0);
    const KVAL* scale = plot.attributes.find("Scale PN to DUT");
    const double dut = plot.auto_dut ? plot.nominal_freq : dbl_attribute(plot, "DUT Freq", 0);
    if (scale && scale->type == KV_BLN && scale->bool_value() && plot.input_freq > 0 && dut > 0)
        gain += 20 * std::log10(dut / plot.input_freq);
    return gain;
}

bool is_flattened_entry(const SPUR_TABLE& table, int i)
{
    return table.label[i] && strcasecmp(table.label[i], FLATTENED_SPUR_LABEL) == 0;
}

}  // namespace

void flatten_noise_region()
{
    if (!in_noise_view())
        return;
    if (measurement_family(plot_state.select_view) != measurement_family(INI_measurement)) {
        VX_user_error_printf("No valid noise region selected.  Specify a region first by holding Shift while "
                             "left-dragging");
        return;
    }
    plot_state.select_view = '0';
    const double f0 = plot_state.noise_sel_x0;
    const double f1 = plot_state.noise_sel_x1;
    const double level0 = plot_state.noise_sel_y_press;
    const double level1 = plot_state.noise_sel_y_release;
    if (f0 == 0 || f1 == 0 || level0 == 0 || level1 == 0) {
        VX_user_error_printf("Trace segment is undefined (or has already been flattened)");
        return;
    }
    SOURCE* plot = selected_source();
    if (!plot) {
        VX_user_error_printf("No trace selected");
        return;
    }
    if (!(plot->FPN.flags & (pm_view() ? PM_NOISE_BITS : AM_NOISE_BITS))) {
        VX_user_error_printf("Selected plot contains no %s noise data to edit", pm_view() ? "phase" : "AM");
        return;
    }
    SOURCE_LOCK hold(*plot);
    if (refuse_while_thread_runs(*plot))
        return;
    const double gain = display_gain(*plot);
    VX_debug_printf("Flattening segment from %.3lf Hz (%.1lf dBc) to %.3lf Hz (%.1lf dBc)\n", f0, level0 - gain, f1,
                    level1 - gain);
    SPUR_TABLE& table = table_of_view(*plot);
    const double centre = (f0 + f1) / 2;
    if (!table.has_room_for(1)) {
        VX_user_error_printf("Maximum # of %s spurs already defined (%d)\n", pm_view() ? "PM" : "AM",
                             MAX_PAM_SPUR_ENTRIES);
        return;
    }
    for (int i = 0; i < table.entries(); i++) {
        if (!is_flattened_entry(table, i))
            continue;
        const double c = -table.offset_Hz[i];
        if (f1 >= c - table.lower_width_Hz[i] && f0 <= c + table.upper_width_Hz[i]) {
            VX_user_error_printf("Selected area overlaps a previously-marked region");
            return;
        }
    }
    table.add(level1, -centre, centre - f0, f1 - centre, level0 - gain, level1 - gain, FLATTENED_SPUR_LABEL);
    table.last_flatten = table.entries() - 1;
    plot->unsaved = 1;
    VX_status_printf("Selected region of %s noise plot flattened", pm_view() ? "PM" : "AM");
}

void restore_flattened_regions()
{
    if (!in_noise_view())
        return;
    SOURCE* plot = selected_source();
    if (!plot) {
        VX_user_error_printf("No trace selected");
        return;
    }
    SOURCE_LOCK hold(*plot);
    if (refuse_while_thread_runs(*plot))
        return;
    SPUR_TABLE& table = table_of_view(*plot);
    int kept = 0;
    const int n = table.entries();
    for (int i = 0; i < n; i++) {
        if (is_flattened_entry(table, i))
            continue;
        if (kept != i) {
            table.level_dBc[kept] = table.level_dBc[i];
            table.offset_Hz[kept] = table.offset_Hz[i];
            table.lower_width_Hz[kept] = table.lower_width_Hz[i];
            table.upper_width_Hz[kept] = table.upper_width_Hz[i];
            table.lower_noise_dBc[kept] = table.lower_noise_dBc[i];
            table.upper_noise_dBc[kept] = table.upper_noise_dBc[i];
            std::snprintf(table.label_text[kept], SPUR_LABEL_SIZE, "%s", table.label[i] ? table.label[i] : "");
            table.label[kept] = table.label_text[kept];
        }
        kept++;
    }
    table.count = kept;
    table.last_flatten = -1;
    plot->unsaved = 1;
    VX_status_printf("%d flattened %s noise region(s) restored", n - kept, pm_view() ? "PM" : "AM");
}

void undo_noise_flatten(SOURCE& plot)
{
    SOURCE_LOCK hold(plot);
    if (refuse_while_thread_runs(plot))
        return;
    SPUR_TABLE& table = table_of_view(plot);
    const int last = table.last_flatten;
    if (last < 0 || last >= MAX_PAM_SPUR_ENTRIES || last != table.entries() - 1 || !is_flattened_entry(table, last)) {
        VX_user_error_printf("Nothing to undo");
        return;
    }
    table.count = last;
    table.last_flatten = -1;
    VX_status_printf("Flatten operation undone");
    plot.unsaved = 1;
}
