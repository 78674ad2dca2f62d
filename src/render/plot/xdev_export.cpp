#include "render/plot/xdev_export.h"

#include "model/bin_array.h"
#include "model/export_file.h"
#include "model/source.h"
#include "render/plot/plot_state.h"
#include "settings/settings.h"

namespace {

constexpr double HAT_SIGMA_FLOOR = 1e-20;
constexpr double CLIP_BANDWIDTH_FACTOR = 0.49;

struct XDEV_KIND {
    int view;
    const char* type;
    const char* title;
};

constexpr XDEV_KIND xdev_kinds[] = {
    {'a', "ADEV", "Allan Deviation"},
    {'m', "MDEV", "Modified Allan Deviation"},
    {'h', "HDEV", "Hadamard Deviation"},
    {'t', "TDEV", "Time Deviation"},
    {'M', "MTIE", "Maximum Time Interval Error"},
};

const XDEV_KIND* xdev_kind(int view)
{
    for (const XDEV_KIND& kind : xdev_kinds) {
        if (kind.view == view)
            return &kind;
    }
    return nullptr;
}

template <typename ARRAY>
BIN_ARRAY* window_array(const std::vector<std::unique_ptr<ARRAY>>& windows, int index)
{
    return index >= 0 && index < static_cast<int>(windows.size()) ? windows[static_cast<size_t>(index)].get() : nullptr;
}

// The plot's estimator of the view at its current trace window; the caller holds the lock.
BIN_ARRAY* current_bins(SOURCE& plot, int view)
{
    const DEVIATION_TABLES& d = plot.deviations;
    const int w = d.window_index;
    switch (view) {
    case 'm': return window_array(d.MDEV, w);
    case 'h': return window_array(d.HDEV, w);
    case 't': return window_array(d.TDEV, w);
    case 'M': return window_array(d.MTIE, w);
    default: break;
    }
    if (plot.is_cross && INI_show_cross_xDEV && !d.XADEV.empty())
        return window_array(d.XADEV, w);
    return window_array(d.ADEV, w);
}

double lower_tau_limit(SOURCE& plot)
{
    if (!INI_clip_xDEV)
        return 0;
    const KVAL* enbw = plot.attributes.find("ENBW");
    return enbw != nullptr && enbw->type == KV_DBL && enbw->dbl_value() > 0 ? CLIP_BANDWIDTH_FACTOR / enbw->dbl_value()
                                                                             : 0;
}

// Commits the file when rows were written; reports a write error or an empty table.
bool finish_export(EXPORT_FILE& file, bool written, int rows)
{
    if (!written) {
        file.discard();
        VX_failure_printf("Could not write to file -- disk full or file locked?");
        return false;
    }
    if (rows == 0) {
        file.discard();
        return false;
    }
    if (!file.commit()) {
        VX_failure_printf("Could not write to file -- disk full or file locked?");
        return false;
    }
    return true;
}

bool export_plot_bins(SOURCE& plot, const XDEV_KIND& kind, const char* path, char separator)
{
    SOURCE_LOCK lock(plot);
    BIN_ARRAY* array = current_bins(plot, kind.view);
    const int computed = array != nullptr ? array->n_computed() : 0;
    if (computed <= 0) {
        VX_failure_printf("No %s bins available in the selected trace", kind.type);
        return false;
    }
    EXPORT_FILE file;
    if (!file.open(path))
        return false;
    VX_status_printf("Exporting %s data . . . ", kind.type);
    bool written = true;
    if (INI_QY_headers) {
        written = file.printf("#Type: %s\n", kind.type);
        const KVAL* title = plot.attributes.find("Trace");
        if (title != nullptr && title->type == KV_STR && title->str()[0] != '\0')
            written = written && file.printf("#Title: %s\n", title->str());
    }
    const double limit = lower_tau_limit(plot);
    const DEVIATION_BIN* bins = array->bins();
    int rows = 0;
    for (int i = 0; i < computed && written; ++i) {
        const DEVIATION_BIN& bin = bins[i];
        if (!bin.has_result || bin.tau < limit)
            continue;
        VX_debug_printf("%d tau (%.3lfs): %d points, sigma = %.6lG\n", bin.m, bin.tau, bin.n, bin.sigma);
        written = file.point(bin.tau, bin.sigma, separator);
        ++rows;
    }
    if (!finish_export(file, written, rows)) {
        if (written && rows == 0)
            VX_failure_printf("No %s bins were available in the selected trace", kind.type);
        return false;
    }
    VX_status_printf("Exported %d %s bin(s) to %s", rows, kind.type, path);
    return true;
}

// One value of a hat row: the sigma, or the placeholder for a source without a deviation there.
bool write_hat_value(EXPORT_FILE& file, double sigma, const char* tail)
{
    if (sigma < HAT_SIGMA_FLOOR)
        return file.printf("%s%s", INI_hat_placeholder, tail);
    return file.printf("%.16lE%s", sigma, tail);
}

bool export_hat_bins(const PLOT_STATE& ps, const XDEV_KIND& kind, const char* path, int selection, char separator,
                     char sigma_letter)
{
    const int sources = ps.hat_source_count;
    const int points = ps.hat_points > 0 && ps.hat_points <= MAX_HAT_POINTS ? ps.hat_points : 0;
    const bool all = selection < 2;
    const int only = selection - 2;
    if (points == 0 || sources <= 0 || (!all && only >= sources)) {
        VX_failure_printf("No %d-cornered %s bins available in the current display", sources, kind.type);
        return false;
    }
    EXPORT_FILE file;
    if (!file.open(path))
        return false;
    VX_status_printf("Exporting %d-cornered %s data to '%s'. . . ", sources, kind.type, path);
    const char* comma_tail = separator == ',' ? ", " : " ";
    bool written = true;
    if (INI_QY_headers) {
        char title[HAT_LABEL_SIZE + 32];
        if (all)
            std::snprintf(title, sizeof title, "%d-cornered hat", sources);
        else
            std::snprintf(title, sizeof title, "%s", ps.hat_sources[only].label);
        written = file.printf("#Type: %s\n#Title: %s\n", kind.type, title);
    }
    if (selection == 0) {
        written = written && file.printf("%cTau%s", sigma_letter, comma_tail);
        for (int k = 0; k < sources && written; ++k)
            written = file.printf("%s%s", ps.hat_sources[k].label, k + 1 < sources ? comma_tail : " ");
        written = written && file.printf("\n");
    }
    int rows = 0;
    for (int i = 0; i < points && written; ++i) {
        written = file.printf("%.16lE%s", ps.hat_sources[0].tau[i], comma_tail);
        if (all) {
            for (int k = 0; k < sources && written; ++k)
                written = write_hat_value(file, ps.hat_sources[k].sigma[i], k + 1 < sources ? comma_tail : " ");
        } else {
            written = written && write_hat_value(file, ps.hat_sources[only].sigma[i], "");
        }
        written = written && file.printf("\n");
        ++rows;
    }
    if (!finish_export(file, written, rows))
        return false;
    VX_status_printf("Exported %d-cornered %s data to %s (%d bins)", sources, kind.type, path, rows);
    return true;
}

}  // namespace

const char* xdev_type_name(int view)
{
    const XDEV_KIND* kind = xdev_kind(view);
    return kind != nullptr ? kind->type : nullptr;
}

const char* xdev_title(int view)
{
    const XDEV_KIND* kind = xdev_kind(view);
    return kind != nullptr ? kind->title : nullptr;
}

bool export_xdev_bins(SOURCE* plot, const char* path, int selection, char separator, char sigma_letter)
{
    const XDEV_KIND* kind = xdev_kind(INI_measurement);
    if (kind == nullptr) {
        VX_user_error_printf("ADEV/MDEV/HDEV/TDEV/MTIE views only");
        return false;
    }
    if (selection >= 0 && plot_state.hat_active)
        return export_hat_bins(plot_state, *kind, path, selection, separator, sigma_letter);
    if (plot == nullptr) {
        VX_user_error_printf("No trace selected");
        return false;
    }
    return export_plot_bins(*plot, *kind, path, separator);
}
