#include "core/reporting.h"
#include "model/host/driver_calls.h"
#include "model/host/driver_registry.h"
#include "model/host/store_view.h"
#include "model/plot_table.h"
#include "model/script_slot.h"
#include "model/source.h"
#include "render/views/loglog_interpolation.h"
#include "script/script_calls.h"
#include "script/script_function_handlers.h"
#include "script/spur_label.h"
#include "settings/settings.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <strings.h>
#include <vector>

namespace {

constexpr size_t DRIVER_NAME_SHOWN = 127;
constexpr double NO_TRACE_VALUE = 2147483647.0;
constexpr int MAX_CHART_POINTS = 64;

// The value of an entry when it reads wholly as a number: DBL and integer entries, and text
// entries such as "60".
bool numeric_value(const KVAL& entry, double& value)
{
    switch (entry.type) {
    case KV_DBL:
        value = entry.dbl_value();
        return true;
    case KV_S32:
    case KV_HEX:
    case KV_S64:
    case KV_STR: {
        const char* text = entry.str();
        char* end = nullptr;
        value = std::strtod(text, &end);
        if (end == text)
            return false;
        while (*end == ' ' || *end == '\t')
            ++end;
        return *end == '\0';
    }
    default:
        return false;
    }
}

// The attribute's value when it is a DBL entry.
bool dbl_attribute(const SOURCE& plot, const char* name, double& value)
{
    const KVAL* entry = plot.attributes.find(name);
    if (entry == nullptr || entry->type != KV_DBL)
        return false;
    value = entry->dbl_value();
    return true;
}

// The lookup of AcqParam and its relatives: the bound plot's attribute, else the slot's
// parameter. Calls found(entry) with the entry (null when absent) while it may be read.
template <class F>
void look_up_parameter(SCRIPT_CALL& call, const std::string& name, F&& found)
{
    SOURCE* bound = call.slot.bound_plot;
    if (bound != nullptr && bound->in_use) {
        SOURCE_LOCK hold(*bound);
        found(static_cast<const KVAL*>(bound->attributes.find(name.c_str())));
        return;
    }
    found(static_cast<const KVAL*>(call.slot.options.find(name.c_str())));
}

v8::Local<v8::Object> array_argument(SCRIPT_CALL& call, int index)
{
    if (!call.has(index) || !call.arg(index)->IsObject())
        call.usage();
    return call.arg(index).As<v8::Object>();
}

// Fills element i of the two arrays. Script code may run (an index setter): never under a lock.
// False when a setter threw; its exception stands.
bool fill_arrays(SCRIPT_CALL& call, int first, int second, const std::vector<double>& a,
                 const std::vector<double>& b)
{
    v8::Local<v8::Object> first_array = array_argument(call, first);
    v8::Local<v8::Object> second_array = array_argument(call, second);
    for (size_t i = 0; i < a.size(); ++i) {
        const uint32_t at = static_cast<uint32_t>(i);
        if (first_array->Set(call.context, at, v8::Number::New(call.isolate, a[i])).IsNothing() ||
            second_array->Set(call.context, at, v8::Number::New(call.isolate, b[i])).IsNothing())
            return false;
    }
    return true;
}

void spur_table_output(SCRIPT_CALL& call, bool pm)
{
    array_argument(call, 0);
    array_argument(call, 1);
    SOURCE& plot = call.bound_plot();
    std::vector<double> offsets;
    std::vector<double> levels;
    {
        SOURCE_LOCK hold(plot);
        const SPUR_TABLE& table = pm ? plot.PN_spurs : plot.AM_spurs;
        double gain = 0;
        dbl_attribute(plot, pm ? "Add'l PN Gain" : "Add'l AM Gain", gain);
        double max_offset = DBL_MAX;
        dbl_attribute(plot, "PN Max Offset", max_offset);
        const int n = table.entries();
        for (int j = 0; j < n; ++j) {
            if (!table.is_listed(j, plot.spur_min_hz, max_offset))
                continue;
            double offset = table.offset_Hz[j];
            if (table.label[j] != nullptr)
                read_spur_label(table.label[j], offset);
            offsets.push_back(offset);
            levels.push_back(gain + table.level_dBc[j]);
        }
    }
    if (fill_arrays(call, 0, 1, offsets, levels))
        call.result(static_cast<double>(offsets.size()));
}

// The estimator of the selection letter for the plot's current trace window; null for none.
BIN_ARRAY* selected_estimator(SOURCE& plot, char letter)
{
    DEVIATION_TABLES& d = plot.deviations;
    const size_t w = static_cast<size_t>(d.window_index);
    auto pick = [w](auto& list) -> BIN_ARRAY* { return w < list.size() ? list[w].get() : nullptr; };
    switch (letter) {
    case 'A':
    case 'a':
        return plot.is_cross && INI_show_cross_xDEV ? pick(d.XADEV) : pick(d.ADEV);
    case 'H':
    case 'h':
        return pick(d.HDEV);
    case 'M':
        return pick(d.MTIE);
    case 'm':
        return pick(d.MDEV);
    case 'T':
    case 't':
        return pick(d.TDEV);
    default:
        return nullptr;
    }
}

// The bins with a result of the selected estimator with tau >= cut, under the plot's lock; with
// clip the cut is 0.49 / "ENBW" (and clip receives the "ENBW"). Nothing when "Trace History" is
// 0 or the estimator has no bins.
void copy_bins(SCRIPT_CALL& call, SOURCE& plot, bool cut_short, std::vector<double>& taus,
               std::vector<double>& sigmas, double& clip)
{
    const std::string selection = call.text(0);
    SOURCE_LOCK hold(plot);
    clip = 0;
    double enbw = 0;
    if (INI_clip_xDEV && dbl_attribute(plot, "ENBW", enbw))
        clip = enbw;
    if (plot.trace_history == 0 || selection.empty())
        return;
    BIN_ARRAY* estimator = selected_estimator(plot, selection[0]);
    if (estimator == nullptr || estimator->n_bins() == 0)
        return;
    const double cut = cut_short && clip != 0 ? 0.49 / clip : 0;
    const int n = estimator->n_computed();
    const DEVIATION_BIN* bins = estimator->bins();
    for (int i = 0; i < n; ++i) {
        if (!bins[i].has_result || bins[i].tau < cut)
            continue;
        taus.push_back(bins[i].tau);
        sigmas.push_back(bins[i].sigma);
    }
}

double sample_interval(SOURCE& plot)
{
    SOURCE_LOCK hold(plot);
    double interval = plot.tau0;
    dbl_attribute(plot, "Sample Interval", interval);
    return interval;
}

void average_frequency(SCRIPT_CALL& call, bool as_error)
{
    const double window = call.has(0) ? call.number(0) : 0;
    SOURCE& plot = call.bound_plot();
    double result = 0;
    {
        SOURCE_LOCK hold(plot);
        const PHASE_RECORD* record = plot.P[0].get();
        if (record == nullptr || !record->valid)
            call.fail_named("No phase stability data is associated with this measurement");
        const double f = record->average_frequency(window, 0);
        result = as_error ? (f - record->nominal) / record->nominal : f * 1e-6;
    }
    call.result(result);
}

void read_trace(SCRIPT_CALL& call, DISPLAY_TRACE_KIND kind)
{
    const double offset = call.number(0);
    SOURCE& plot = call.bound_plot();
    double value = NO_TRACE_VALUE;
    {
        SOURCE_LOCK hold(plot);
        noise_trace_value_at(&plot.display_traces[kind], offset, &value);
    }
    call.result(value);
}

}  // namespace

void acq_clear_params(SCRIPT_CALL& call) { call.slot.options.clear(); }

void acq_set_param(SCRIPT_CALL& call)
{
    const std::string name = call.text(0);
    const std::string value = call.text(1);
    call.slot.options.put(name.c_str(), value.c_str());
    SOURCE* bound = call.slot.bound_plot;
    if (strcasecmp(name.c_str(), "Device ID") == 0 || bound == nullptr || !bound->in_use)
        return;
    SOURCE_LOCK hold(*bound);
    if (KVAL* entry = bound->attributes.find(name.c_str()))
        bound->attributes.update(entry, value.c_str());
}

void acq_param(SCRIPT_CALL& call)
{
    std::string value;
    look_up_parameter(call, call.text(0), [&value](const KVAL* entry) {
        if (entry != nullptr)
            value = entry->str();
    });
    call.result(value);
}

void acq_num_param(SCRIPT_CALL& call)
{
    bool present = false;
    double value = 0;
    look_up_parameter(call, call.text(0), [&](const KVAL* entry) {
        present = entry != nullptr;
        if (present && !numeric_value(*entry, value))
            value = 0;
    });
    if (present)
        call.result(value);
    else
        call.result(std::string_view());
}

void acq_num_acquired_points(SCRIPT_CALL& call)
{
    SOURCE& plot = call.bound_plot();
    int count = 0;
    {
        SOURCE_LOCK hold(plot);
        if (plot.P[0] != nullptr)
            count = plot.P[0]->count;
    }
    call.result(count);
}

void acq_start_acquisition(SCRIPT_CALL& call)
{
    const std::string name = call.text(0);
    const bool skip_dialog = call.flag(1);
    const int user_value = call.count() > 2 ? rounded_int(call.converted(2)) : -1;
    DRIVER_RECORD* driver = find_driver(name.c_str());
    if (driver == nullptr)
        call.fail("Driver unavailable (" + name.substr(0, DRIVER_NAME_SHOWN) + ")");
    unsigned flags = VXL_ALWAYS | VXL_BY_SCRIPT | VXL_NO_OPTION_SAVE | VXL_PRESET_GIVEN;
    if (skip_dialog)
        flags |= VXL_NO_DIALOG;
    const STORE_VIEW preset(call.slot.options);
    call.result_bool(call_acquire_entry(driver, &preset, flags, &call.slot, user_value));
}

void acq_stop_acquisition(SCRIPT_CALL& call) { call.bound_plot().stop_thread(); }

void acq_setup_end(SCRIPT_CALL& call)
{
    SOURCE& plot = call.bound_plot();
    SOURCE_LOCK hold(plot);
    SOURCE& owner = *plot.owner;
    if (plot.script == nullptr && owner.script == nullptr)
        call.fail_named("Currently-bound plot was not acquired in this session");
    std::lock_guard mail(owner.mailbox_lock);
    owner.setup_open = 0;
    plot.setup_open = 0;
}

void acq_get_pm_spur_table(SCRIPT_CALL& call) { spur_table_output(call, true); }

void acq_get_am_spur_table(SCRIPT_CALL& call) { spur_table_output(call, false); }

void acq_get_xdev_bins(SCRIPT_CALL& call)
{
    array_argument(call, 1);
    array_argument(call, 2);
    SOURCE& plot = call.bound_plot();
    std::vector<double> taus;
    std::vector<double> sigmas;
    double clip = 0;
    copy_bins(call, plot, true, taus, sigmas, clip);
    fill_arrays(call, 1, 2, taus, sigmas);
}

void acq_get_xdev_chart(SCRIPT_CALL& call)
{
    array_argument(call, 1);
    array_argument(call, 2);
    const double min_tau = call.count() > 3 ? call.number(3) : 1;
    SOURCE& plot = call.bound_plot();
    std::vector<double> bin_taus;
    std::vector<double> bin_sigmas;
    double clip = 0;
    copy_bins(call, plot, false, bin_taus, bin_sigmas, clip);
    const double interval = sample_interval(plot);
    double tau = 1;
    if (min_tau < interval && interval > 0)
        tau = std::pow(10.0, std::floor(std::log10(interval)));
    std::vector<double> taus;
    std::vector<double> sigmas;
    for (int k = 1; tau < 1e9 && taus.size() < MAX_CHART_POINTS; ++k) {
        const double value =
            loglog_interpolate(bin_taus.data(), bin_sigmas.data(), static_cast<int>(bin_taus.size()), tau, clip);
        if (value != NO_TABLE_VALUE) {
            taus.push_back(tau);
            sigmas.push_back(value);
        } else if (!taus.empty()) {
            break;
        }
        tau *= k % 4 != 0 ? 2 : 1.25;
    }
    fill_arrays(call, 1, 2, taus, sigmas);
}

void acq_freq_mhz(SCRIPT_CALL& call) { average_frequency(call, false); }

void acq_freq_err(SCRIPT_CALL& call) { average_frequency(call, true); }

void acq_read_pm_noise_trace(SCRIPT_CALL& call) { read_trace(call, TRACE_PM_NOISE); }

void acq_read_am_noise_trace(SCRIPT_CALL& call) { read_trace(call, TRACE_AM_NOISE); }

void acq_read_pm_noise_floor(SCRIPT_CALL& call) { read_trace(call, TRACE_PM_FLOOR); }

void acq_read_am_noise_floor(SCRIPT_CALL& call) { read_trace(call, TRACE_AM_FLOOR); }

void acq_check_options(SCRIPT_CALL& call) { call.result_bool(true); }

void acq_num_channels(SCRIPT_CALL& call) { call.result(1 + run_head(call.bound_plot()).n_children); }

void acq_channel(SCRIPT_CALL& call)
{
    SOURCE* head = nullptr;
    double channel_arg = 0;
    if (call.count() >= 2) {
        const int user_value = rounded_int(call.number(0));
        channel_arg = call.number(1);
        const int loaded = count_loaded_sources();
        for (int position = 0; position < loaded && head == nullptr; ++position) {
            SOURCE* plot = source_at_display_position(position);
            if (plot == nullptr || !plot->in_use)
                continue;
            SOURCE& candidate = run_head(*plot);
            if (candidate.script_value == user_value && candidate.script == &call.slot)
                head = &candidate;
        }
        if (head == nullptr)
            call.fail_named("No acquisition found with specified user value");
    } else {
        channel_arg = call.number(0);
        head = &run_head(call.bound_plot());
    }
    const int channel = rounded_int(channel_arg);
    if (channel > head->n_children)
        call.fail_named("Out of range");
    const SOURCE* plot = channel >= 1 ? head->children[channel - 1] : head;
    call.result(plot != nullptr && plot->in_use ? display_position_of_source(plot) : -1);
}
