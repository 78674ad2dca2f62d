#include "shell/record_edits.h"

#include <algorithm>
#include <new>

#include "core/detrend.h"
#include "core/message_boxes.h"
#include "core/reporting.h"
#include "model/plot_table.h"
#include "model/view_letters.h"
#include "render/plot/graph_interaction.h"
#include "render/plot/plot_state.h"
#include "render/window_layer.h"
#include "shell/noise_region_edits.h"
#include "shell/notch_dialog.h"
#include "shell/plot_identity.h"
#include "settings/settings.h"

namespace {

enum class Trend { phase, frequency, quadratic };

bool in_phase_view()
{
    if (measurement_family(INI_measurement) == FAMILY_PHASE_FREQUENCY)
        return true;
    VX_user_error_printf("Select a phase or frequency measurement view first");
    return false;
}

int records_of(const SOURCE& plot) { return std::clamp(plot.n_records, 0, 2); }

void remove_trend(Trend trend)
{
    SOURCE* plot = editable_selected_plot();
    if (!plot)
        return;
    {
        SOURCE_LOCK hold(*plot);
        if (refuse_while_thread_runs(*plot))
            return;
        const int n = plot->P[0]->count;
        if (trend == Trend::quadratic ? n < 5 : n < 3) {
            VX_user_error_printf(trend == Trend::quadratic ? "At least 5 points required" : "At least 3 points required");
            return;
        }
        plot->free_deviation_arrays();
        for (int r = 0; r < records_of(*plot); r++) {
            PHASE_RECORD& record = *plot->P[r];
            const int m = std::min(n, record.count);
            if (trend == Trend::phase) {
                remove_linear_trend(record.snapshot(), m);
                record.rebuild_from_phase();
                continue;
            }
            const double first = record.x[0];
            double* y = record.snapshot_frequency();
            if (trend == Trend::frequency)
                remove_linear_trend(y + 1, m - 1);
            else
                remove_quadratic_trend(y + 1, m - 1);
            // The integration starts from the record's first value, as it did before.
            y[0] = record.t0 > 0 ? first / record.t0 : 0;
            record.rebuild_from_frequency();
        }
    }
    VX_status_printf(trend == Trend::phase       ? "Linear phase trend removed"
                     : trend == Trend::frequency ? "Linear frequency trend removed"
                                                 : "Quadratic frequency trend removed");
    finish_record_edit(*plot);
}

bool record_range(SOURCE* plot, int* first, int* last)
{
    if (plot_selection_to_record_range(&plot_state, plot, first, last) && *first != *last)
        return true;
    VX_failure_printf("Invalid phase/frequency selection region");
    return false;
}

}  // namespace

SOURCE* editable_selected_plot()
{
    SOURCE* plot = selected_source();
    if (!plot) {
        VX_user_error_printf("No trace selected");
        return nullptr;
    }
    if (!plot->P[0]) {
        VX_user_error_printf("No phase/frequency record");
        return nullptr;
    }
    if (!plot->visible) {
        VX_user_error_printf("Selected trace is invisible -- use 'v' to toggle visibility or select a different trace");
        return nullptr;
    }
    if (plot->owner->command == CMD_REFRESH)
        plot->owner->stop_thread();
    return plot;
}

bool refuse_while_thread_runs(const SOURCE& plot)
{
    if (!plot.owner->hSourceThread)
        return false;
    VX_user_error_printf("Cannot perform operation while background thread is running");
    return true;
}

void finish_record_edit(SOURCE& plot)
{
    plot.unsaved = 1;
    plot.recompute_statistics();
}

void remove_phase_trend_command() { remove_trend(Trend::phase); }
void remove_frequency_trend_command() { remove_trend(Trend::frequency); }
void remove_quadratic_trend_command() { remove_trend(Trend::quadratic); }

void notch_filter_values(const double* x, int n, const DSP_BIQUAD& design, std::vector<double>& out)
{
    out.assign(static_cast<size_t>(n), 0.0);
    DSP_BIQUAD forward = design;
    DSP_BIQUAD backward = design;
    const double d = (x[n - 1] - x[0]) / n;
    double v = x[0];
    double w = x[n - 1];
    const double last = n - 1;
    for (int j = 0; j < n; j++) {
        const double weight = j / last;
        out[static_cast<size_t>(j)] += weight * (DSP_biquad_process(&forward, x[j] - v) + v);
        out[static_cast<size_t>(n - 1 - j)] += weight * (DSP_biquad_process(&backward, x[n - 1 - j] - w) + w);
        v += d;
        w -= d;
    }
}

void notch_filter_command()
{
    SOURCE* plot = editable_selected_plot();
    if (!plot)
        return;
    if (refuse_while_thread_runs(*plot))
        return;
    const PLOT_IDENTITY identity = PLOT_IDENTITY::of(*plot);
    if (!run_notch_dialog(*plot)) {
        VX_status_printf("Filter operation cancelled");
        return;
    }
    // The plot must still be the one the dialog was opened on, and idle.
    if (!identity.same_as(selected_source()) || !plot->P[0] || plot->owner->hSourceThread)
        return;
    const int n = plot->P[0]->count;
    if (n < 3) {
        VX_user_error_printf("At least 3 points required");
        return;
    }
    DSP_BIQUAD design;
    if (!DSP_biquad_notch_design(&design, 1.0 / plot->tau0, INI_notch_CF, DSP_Q_to_BW_octaves(INI_notch_Q))) {
        VX_user_error_printf("Couldn't create notch filter kernel");
        return;
    }
    std::vector<double> out;
    try {
        out.reserve(static_cast<size_t>(n));
    } catch (const std::bad_alloc&) {
        VX_user_error_printf("Insufficient memory");
        return;
    }
    plot->free_deviation_arrays();
    for (int r = 0; r < records_of(*plot); r++) {
        PHASE_RECORD& record = *plot->P[r];
        const int m = std::min(n, record.count);
        if (m < 3)
            continue;
        double* x = record.snapshot();
        notch_filter_values(x, m, design, out);
        std::copy(out.begin(), out.end(), x);
        record.rebuild_from_phase();
    }
    VX_status_printf("Notch filter applied (Center frequency=%.3lf Hz, Q=%.1lf)", INI_notch_CF, INI_notch_Q);
    finish_record_edit(*plot);
}

void flatten_phase_selection()
{
    if (!in_phase_view())
        return;
    SOURCE* plot = editable_selected_plot();
    if (!plot)
        return;
    {
        SOURCE_LOCK hold(*plot);
        if (refuse_while_thread_runs(*plot))
            return;
        int first = 0;
        int last = 0;
        if (!record_range(plot, &first, &last))
            return;
        plot->free_deviation_arrays();
        for (int r = 0; r < records_of(*plot); r++) {
            PHASE_RECORD& record = *plot->P[r];
            if (last >= record.count)
                continue;
            double* x = record.snapshot();
            double c = x[first];
            const double d = (x[last] - c) / (last - first);
            for (int k = first; k <= last; k++, c += d)
                x[k] = c;
            record.rebuild_from_phase();
        }
    }
    VX_status_printf("Flattened");
    finish_record_edit(*plot);
}

void delete_phase_selection()
{
    if (!in_phase_view())
        return;
    SOURCE* plot = editable_selected_plot();
    if (!plot)
        return;
    int first = 0;
    int last = 0;
    {
        SOURCE_LOCK hold(*plot);
        if (refuse_while_thread_runs(*plot))
            return;
        if (!record_range(plot, &first, &last))
            return;
        const int n = plot->P[0]->count;
        const int remaining = n - (last - first + 1);
        if (remaining <= 0) {
            VX_user_error_printf("Can't delete all points in record -- select a valid region first");
            return;
        }
        if (remaining < 3) {
            VX_user_error_printf("Operation would leave fewer than 3 points");
            return;
        }
        if (!confirm_yes_no_counted(kwl_main_window(), "Warning",
                                    "This operation cannot be undone.  Are you sure you want to delete points %d "
                                    "through %d from the %d-point phase record?",
                                    first, last, n)) {
            VX_status_printf("Aborted");
            return;
        }
        plot->free_deviation_arrays();
        const int after = last + 1;
        const bool continuity =
            first > 0 && after < n &&
            confirm_yes_no_counted(kwl_main_window(), "Delete central region",
                                   "This operation will create a gap in the record.  Do you want to preserve phase "
                                   "continuity across the gap?  (Recommended under most circumstances)");
        for (int r = 0; r < records_of(*plot); r++) {
            PHASE_RECORD& record = *plot->P[r];
            const int m = std::min(n, record.count);
            if (after >= m && first >= m)
                continue;
            double* x = record.x.data();
            if (continuity && after < m) {
                const double step = x[after] - x[first];
                for (int k = after; k < m; k++)
                    x[k] -= step;
            }
            std::copy(x + std::min(after, m), x + m, x + first);
        }
        plot->truncate_records(remaining);
        plot->record_actual_duration();
        for (int r = 0; r < records_of(*plot); r++) {
            plot->P[r]->rebuild_from_phase();
            plot->P[r]->rebuilt = false;
        }
        plot->unsaved = 1;
        plot_state.select_view = '0';
        plot_state.drag_mode = 0;
    }
    VX_status_printf("Points %d-%d deleted", first, last);
    plot->recompute_statistics();
}

void undo_edit()
{
    SOURCE* plot = selected_source();
    if (!plot) {
        VX_user_error_printf("No trace selected");
        return;
    }
    const int family = measurement_family(INI_measurement);
    if (family == FAMILY_PHASE_NOISE || family == FAMILY_AM_NOISE) {
        undo_noise_flatten(*plot);
        return;
    }
    if (!plot->P[0]) {
        VX_user_error_printf("Nothing to undo");
        return;
    }
    if (plot->owner->command == CMD_REFRESH)
        plot->owner->stop_thread();
    {
        SOURCE_LOCK hold(*plot);
        if (refuse_while_thread_runs(*plot))
            return;
        if (!plot->P[0]->is_rebuilt()) {
            VX_user_error_printf("Nothing to undo");
            return;
        }
        for (int r = 0; r < records_of(*plot); r++)
            plot->P[r]->swap_buffers();
        plot->free_deviation_arrays();
        plot->unsaved = 1;
    }
    VX_status_printf("Undone");
    plot->recompute_statistics();
}
