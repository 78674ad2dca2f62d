// The checks of a Calvaro set-up before a run is handed to the host, and the option values they
// derive: stability and noise channel pairs, the phase record's size, the FFT window, the
// cross-spectrum estimator and the binding id of cross-statistics plots.
#include "calvaro/front/acq_context.h"

#include "calvaro/host/host_binding.h"
#include "common/free_unit.h"
#include "core/message_boxes.h"
#include "core/text_helpers.h"
#include "core/time_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char* BOLD_MAGENTA = "\33[01m\33[35m";
constexpr const char* BOLD_WHITE = "\33[01m\33[37m";
constexpr const char* PLAIN = "\33[0m";
constexpr int MAX_STABILITY_EXPRESSIONS = 6;
constexpr double BYTES_PER_POINT = 48;
constexpr int CROSS_ID_MAX = 63;

template <class V>
void append_option(OPTION_MEMBER<V>& member, const char* fmt, int value)
{
    if (member.entry)
        member.entry->append_printf(fmt, value);
}

// Seconds between the instrument's phase samples before output decimation.
double base_interval(int rate_index)
{
    switch (rate_index) {
    case 0: case 2: case 4: return 0.0005;
    case 1: case 3: case 5: case 6: return 0.005;
    case 7: case 8: return 0.05;
    case 9: case 10: return 0.5;
    default: return rate_index > 10 ? 1.0 : 0.0005;
    }
}

// Rounded half away from zero, held to the range of a signed 64-bit count.
int64_t rounded_count(double value)
{
    constexpr double limit = 9.2e18;
    if (!(value > -limit))
        return value < 0 ? static_cast<int64_t>(-limit) : 0;
    if (value >= limit)
        return static_cast<int64_t>(limit);
    return std::llround(value);
}

int64_t saturated_product(int64_t a, int64_t b)
{
    int64_t out = 0;
    if (__builtin_mul_overflow(a, b, &out))
        return (a < 0) != (b < 0) ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    return out;
}

}  // namespace

bool ACQ_CONTEXT::cross_adev_enabled() const
{
    const ACQ_SETTINGS& s = *settings;
    const int role = s.role.value;
    if (role == 7)
        return true;
    if (!s.prefer_cross_adev.value)
        return false;
    if (role == 2 || role == 3)
        return true;
    return role == 0 && s.ch_1_stability_ref.value == 0 && s.ch_2_stability_ref.value == 1 &&
           s.ch_3_stability_ref.value != 2 && s.ch_4_stability_ref.value != 3;
}

bool ACQ_CONTEXT::check_three_cornered_hat()
{
    if (settings->role.value == 6 && settings->trace_history.value != 1) {
        report_error(flags, "3-cornered hat measurements require the Trace History field in the Additional "
                            "Options dialog to be set to 1");
        return false;
    }
    return true;
}

void ACQ_CONTEXT::select_matching_devices()
{
    const char* wanted = settings->device_id.value;
    for (const DEVICE_LIST_ENTRY& entry : device_list_copy()) {
        if (entry.name[0] == '\0' || !stristr(entry.name, wanted))
            continue;
        calvaro_host.debug_printf("%s   %s matches %s%s\n", BOLD_MAGENTA, entry.name, wanted, PLAIN);
        select_device(entry.name);
    }
}

bool ACQ_CONTEXT::record_size_accepted()
{
    ACQ_SETTINGS& s = *settings;
    const double base = base_interval(s.rate_index.value);
    double samples = s.duration.value;
    switch (s.duration_type.value) {
    case 1: samples /= base; break;
    case 2: samples = samples / base * 60; break;
    case 3: samples = samples / base * 3600; break;
    case 4: samples = samples / base * 86400; break;
    default: break;
    }
    if (s.output_decimation.value < 1) {
        report_error(flags, "Output Decimation must be an integer value from 1 to 1000000000");
        return false;
    }
    const int64_t points = saturated_product(rounded_count(samples) / s.output_decimation.value,
                                             s.stability_channel_count.value);
    const double size = static_cast<double>(points);
    if (!(flags & 0x10000000)) {
        if (size > MAX_RECORD_POINTS) {
            owned_message_box_printf(
                acq_dialog, "Error",
                "The phase record associated with the requested measurement duration and sample interval would be "
                "approximately %.1lE points (%.1lE bytes) in size.  Supported record size is limited to %.1lE "
                "points.\n\nPlease choose a shorter duration and/or a lower data rate.",
                size, size * BYTES_PER_POINT, MAX_RECORD_POINTS);
            return false;
        }
        if (size > WARN_RECORD_POINTS && points != s.last_n_tic_points.value &&
            !ask_yes_no(acq_dialog, yes_default, "Warning",
                        "The phase record associated with the requested measurement duration and data rate will "
                        "be approximately %.1lE points (%.1lE bytes) in size.  Acquisition performance and "
                        "stability may be compromised at record sizes exceeding %.1lE points.  \n\n   Are you "
                        "sure you would like to proceed?",
                        size, size * BYTES_PER_POINT, WARN_RECORD_POINTS))
            return false;
    }
    // A script's run may exceed what a 32-bit count holds; the kept size is the nearest one it can.
    const int64_t kept = std::clamp<int64_t>(points, 0, std::numeric_limits<int32_t>::max());
    char text[24];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(kept));
    write_option(s.last_n_tic_points, text);
    return true;
}

bool ACQ_CONTEXT::validate_setup(bool interactive)
{
    ACQ_SETTINGS& s = *settings;

    if (!device_combo_ready) {
        calvaro_host.debug_printf("%s   Device list not yet valid, updating...%s\n", BOLD_MAGENTA, PLAIN);
        enumerate_or_wait();
        if (!interactive && s.device_id.value[0] != '\0')
            select_matching_devices();
    }
    // Kept for the run only when the set-up passes; a refusal lets the unit go.
    std::unique_ptr<INSTANCE_LOCK> claim;
    if (s.device_id.value[0] == '\0') {
        const auto shown = [this] {
            std::vector<std::string> texts;
            for (const DEVICE_LIST_ENTRY& entry : device_list_copy())
                texts.push_back(device_list_text(entry));
            return texts;
        };
        FREE_UNIT unit = take_free_unit(shown, [this] { enumerate_or_wait(); });
        if (unit.entry.empty()) {
            report_error(flags, "%s", no_free_unit_text(PRODUCT_MODEL, unit).c_str());
            return false;
        }
        select_device(unit.entry.c_str());
        claim = std::move(unit.claim);
    }

    const OPTION_BOOL* enabled[4] = {&s.ch_1_enabled, &s.ch_2_enabled, &s.ch_3_enabled, &s.ch_4_enabled};
    if (std::none_of(enabled, enabled + 4, [](const OPTION_BOOL* e) { return e->value; })) {
        report_error(flags, "No measurement channels have been enabled");
        return false;
    }

    const OPTION_INT* stability_ref[4] = {&s.ch_1_stability_ref, &s.ch_2_stability_ref, &s.ch_3_stability_ref,
                                          &s.ch_4_stability_ref};
    bool first = true;
    for (int row = 0; row < 4; ++row) {
        if (!enabled[row]->value || stability_ref[row]->value == row)
            continue;
        if (first)
            write_option(s.ref_ch, "");
        append_option(s.ref_ch, first ? "%d" : ",%d", stability_ref[row]->value + 1);
        first = false;
    }
    calvaro_host.debug_printf("%s   STDP_REFCHAN = [%s]%s\n", BOLD_WHITE, s.ref_ch.value, PLAIN);

    write_option(s.stability_ch, "");
    int expressions = 0;
    for (int row = 0; row < 4; ++row) {
        if (!enabled[row]->value || stability_ref[row]->value == row)
            continue;
        char format[8];
        std::snprintf(format, sizeof format, "%s%d-%%d", expressions ? "," : "", row + 1);
        append_option(s.stability_ch, format, stability_ref[row]->value + 1);
        ++expressions;
    }
    if (s.measure_stability.value && s.stability_ch.value[0] == '\0') {
        report_error(flags, "At least one input channel must have a valid 'Stability reference' channel assignment");
        return false;
    }
    calvaro_host.debug_printf("%s   STDP_CHSTAB = [%s]%s\n", BOLD_WHITE, s.stability_ch.value, PLAIN);

    int count = 0;
    if (s.measure_stability.value) {
        const char* pairs = s.stability_ch.value;
        count = static_cast<int>(std::count(pairs, pairs + std::strlen(pairs), '-'));
        // A request without dialog reports a failure line, which report_error opens with "Error: ".
        const bool line = (flags & 0x1) != 0;
        if (count == 0) {
            report_error(flags, "%s",
                         line ? "No phase-difference expressions were found in the 'Stability' field"
                              : "Stability measurement was requested, but no phase-difference expressions were found");
            return false;
        }
        if (count > MAX_STABILITY_EXPRESSIONS) {
            report_error(flags,
                         line ? "%d phase-difference subexpressions (max %d supported)"
                              : "%d phase-difference subexpressions were found (max %d supported)",
                         count, MAX_STABILITY_EXPRESSIONS);
            return false;
        }
    }
    char text[64];
    std::snprintf(text, sizeof text, "%d", count);
    write_option(s.stability_channel_count, text);

    if (s.measure_stability.value && !record_size_accepted())
        return false;

    write_option(s.fft_0, "");
    write_option(s.fft_1, "");
    write_option(s.pm_ok, "False");
    write_option(s.am_ok, "False");
    if (s.measure_pm_noise.value || s.measure_am_noise.value) {
        const OPTION_INT* noise_ref[4] = {&s.ch_1_noise_ref, &s.ch_2_noise_ref, &s.ch_3_noise_ref, &s.ch_4_noise_ref};
        int noise_expressions = 0;
        for (int row = 0; row < 4; ++row) {
            if (!enabled[row]->value || noise_ref[row]->value == row)
                continue;
            if (++noise_expressions > 2) {
                report_error(flags, "When AM or phase noise measurements are enabled, two noise reference input "
                                    "channels must be specified");
                return false;
            }
            std::snprintf(text, sizeof text, "%d-%d", row + 1, noise_ref[row]->value + 1);
            write_option(noise_expressions == 1 ? s.fft_0 : s.fft_1, text);
        }
        if (noise_expressions == 2 || s.role.value == 0) {
            write_option(s.pm_ok, "True");
            write_option(s.am_ok, "True");
        }
    }

    write_option(s.auto_dut, "True");

    switch (s.fft_win_index.value) {
    case 0: write_option(s.fft_window, "Flat top"); write_option(s.overlap_percent, "75.6"); break;
    case 1: write_option(s.fft_window, "Hann"); write_option(s.overlap_percent, "50"); break;
    default: write_option(s.fft_window, "Other"); write_option(s.overlap_percent, "0"); break;
    }
    if (!s.overlapped.value)
        write_option(s.overlap_percent, "0");

    static const char* const estimators[] = {"I*I+Q*Q", "abs(I)", "max(I,0+)"};
    const int estimator = s.syx_estimator_index.value;
    write_option(s.syx_estimator, estimator >= 0 && estimator < 3 ? estimators[estimator] : "Undef");

    if (cross_adev_enabled()) {
        char id[OPTION_TEXT_SIZE + 32];
        std::snprintf(id, sizeof id, "%.6lf.%s", mjd_now(nullptr), s.device_id.value);
        id[CROSS_ID_MAX] = '\0';
        write_option(s.cross_id, id);
    } else {
        write_option(s.cross_id, "");
    }
    if (claim)
        unit_claim = std::move(claim);
    return true;
}
