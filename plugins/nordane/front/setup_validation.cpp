// The checks of a Nordane set-up before a run is handed to the host, and the option values they
// derive: the sample rate, the stability channel count, the phase record's size, the FFT window
// and the binding id of cross-statistics plots.
#include "nordane/front/acq_context.h"

#include "common/free_unit.h"
#include "core/message_boxes.h"
#include "core/time_text.h"
#include "nordane/device/usb_device.h"
#include "nordane/front/stability_expressions.h"
#include "nordane/host/host_binding.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

namespace {

constexpr double BYTES_PER_POINT = 48;
constexpr uint32_t DEVELOPMENT_MODE = 0x20000000;
constexpr uint32_t DEBUG_MODE = 0x80000000;
constexpr uint32_t CROSS_RUN = 0x3000;

const char* bool_text(bool v) { return v ? "True" : "False"; }

// Seconds between phase samples before output decimation, by measurement bandwidth.
double base_interval(int bw_index)
{
    switch (bw_index) {
    case 0: return 0.5;
    case 1: return 0.05;
    case 2: return 0.005;
    case 3: return 0.0005;
    default: return 1;
    }
}

}  // namespace

bool ACQ_CONTEXT::refuse(const char* line, const char* box)
{
    if (flags & 0x1)
        nordane_host.failure_printf("%s", line);
    else
        owned_message_box_printf(dialog, "Error", "%s", box);
    return false;
}

// The dialog holds its fields to their ranges when it reads them; a script's or a preset's
// values are taken as they are, except a divisor below 1 or a clock not above 0, which cannot
// work and is refused with the range message of the option's entry before anything is divided
// by it.
bool ACQ_CONTEXT::check_ranges()
{
    KVDLGFIELD* entries[] = {settings->adc_clock.entry, settings->decimation.entry, settings->output_decimation.entry};
    const bool unusable[] = {!(settings->adc_clock.value > 0), settings->decimation.value < 1,
                             settings->output_decimation.value < 1};
    for (int i = 0; i < 3; ++i) {
        const KVDLGFIELD* e = entries[i];
        if (!e || !unusable[i])
            continue;
        report_error(flags, "%s out of range (%s): enter a value from %s to %s (default = %s)", e->caption, e->str(),
                     e->min_text, e->max_text, e->default_text);
        return false;
    }
    return true;
}

bool ACQ_CONTEXT::record_size_accepted(int expressions)
{
    NORDANE_SETTINGS& s = *settings;
    double count = s.duration.value;
    switch (s.duration_type.value) {
    case 1: count /= base_interval(s.bw_index.value); break;
    case 2: count = count / base_interval(s.bw_index.value) * 60; break;
    case 3: count = count / base_interval(s.bw_index.value) * 3600; break;
    case 4: count = count / base_interval(s.bw_index.value) * 86400; break;
    default: break;
    }
    const double limit = 9.2e18;
    const int64_t rounded = std::isfinite(count) && std::fabs(count) < limit ? std::llround(count) : 0;
    const double points = static_cast<double>(rounded / s.output_decimation.value) * expressions;
    if (points > MAX_RECORD_POINTS) {
        char text[512];
        std::snprintf(text, sizeof text,
                      "The phase record associated with the requested measurement duration and bandwidth would be "
                      "approximately %.1lE points (%.1lE bytes) in size.  Supported record size is limited to %.1lE "
                      "points.\n\nPlease choose a shorter duration and/or a lower measurement bandwidth.",
                      points, points * BYTES_PER_POINT, MAX_RECORD_POINTS);
        return refuse(("Error: " + std::string(text)).c_str(), text);
    }
    const auto kept = static_cast<int32_t>(points);
    if (points > WARN_RECORD_POINTS && kept != s.last_n_tic_points.value) {
        static constexpr char WARNING[] =
            "The phase record associated with the requested measurement duration and bandwidth will be approximately "
            "%.1lE points (%.1lE bytes) in size.  Acquisition performance and stability may be compromised at record "
            "sizes exceeding %.1lE points.";
        // A request without a dialog (a script's run) has nobody to answer the question: it runs as
        // asked, and the warning is a line.
        if (flags & 0x1) {
            nordane_host.warning_printf(WARNING, points, points * BYTES_PER_POINT, WARN_RECORD_POINTS);
        } else {
            char text[512];
            std::snprintf(text, sizeof text, WARNING, points, points * BYTES_PER_POINT, WARN_RECORD_POINTS);
            if (!ask_yes_no(dialog, yes_default, "Warning", "%s  \n\nAre you sure you would like to proceed?", text))
                return false;
        }
    }
    char text[24];
    std::snprintf(text, sizeof text, "%d", kept);
    option_store.put("$last_n_TIC_points", text);
    return true;
}

bool ACQ_CONTEXT::validate_setup()
{
    NORDANE_SETTINGS& s = *settings;
    // Kept for the run only when the set-up passes; a refusal lets the unit go.
    std::unique_ptr<INSTANCE_LOCK> claim;
    if (s.device_id.value[0] == '\0') {
        FREE_UNIT unit = take_free_unit([this] { return device_list_copy(); }, [this] { enumerate_or_wait(); });
        if (unit.entry.empty()) {
            report_error(flags, "%s", no_free_unit_text(NORDANE_NAME, unit).c_str());
            return false;
        }
        select_device(unit.entry.c_str());
        claim = std::move(unit.claim);
    }

    if (!check_ranges())
        return false;
    char text[64];
    std::snprintf(text, sizeof text, "%.16lG", s.adc_clock.value / s.decimation.value);
    option_store.put("Sample Rate", text);
    option_store.put("Input Estimated", bool_text(s.auto_input.value));
    option_store.put("Ref Estimated", bool_text(s.auto_ref.value));
    if (s.auto_ref.value && !s.auto_input.value)
        return refuse("Error: When input frequency is specified explicitly, the reference frequency must also be specified",
                      "When input frequency is specified explicitly, the reference frequency must also be specified");

    int n = 0;
    if (s.measure_stability.value) {
        std::vector<ADC_PAIR> pairs;
        std::string error;
        const bool parsed = parse_stability_expressions(s.stability_ch.value, pairs, error);
        n = static_cast<int>(pairs.size());
        char line[256], box[256];
        if (n == 0 && !parsed && error.find("at least one") != std::string::npos)
            return refuse("Error: No phase-difference expressions were found in the 'Stability' field",
                          "Stability measurement was requested, but no phase-difference expressions were found in the "
                          "'Stability' field on the Advanced tab");
        if (n > MAX_STABILITY_EXPRESSIONS) {
            std::snprintf(line, sizeof line, "Error: %d subexpressions were found in the 'Stability' field (max %d supported)",
                          n, MAX_STABILITY_EXPRESSIONS);
            std::snprintf(box, sizeof box,
                          "%d subexpressions were found in the 'Stability' field on the Advanced tab (max %d supported)", n,
                          MAX_STABILITY_EXPRESSIONS);
            return refuse(line, box);
        }
        if (!parsed) {
            std::snprintf(line, sizeof line, "Error: %s", error.c_str());
            return refuse(line, error.c_str());
        }
        if (s.bw_index.value == 3 && n > 1)
            return refuse("Error: 500 Hz BW not supported in multichannel mode.  Please choose a lower measurement bandwidth.",
                          "500 Hz BW not supported in multichannel mode.  Please choose a lower measurement bandwidth.");
    }
    std::snprintf(text, sizeof text, "%d", n);
    option_store.put("Stability Channel Count", text);

    if (s.measure_stability.value && !record_size_accepted(n))
        return false;

    switch (s.fft_win_index.value) {
    case 0:
        option_store.put("FFT Window", "Flat top");
        option_store.put("Overlap %", s.overlapped.value ? "75.6" : "0");
        break;
    case 1:
        option_store.put("FFT Window", "Hann");
        option_store.put("Overlap %", s.overlapped.value ? "50" : "0");
        break;
    default:
        option_store.put("FFT Window", "Other");
        option_store.put("Overlap %", "0");
        break;
    }

    if (s.measure_stability.value && s.cross_stability_metrics.value && n == 2 && (flags & DEVELOPMENT_MODE)) {
        char id[OPTION_TEXT_SIZE + 32];
        std::snprintf(id, sizeof id, "%.6lf.%s", mjd_now(nullptr), s.device_id.value);
        option_store.put("Cross ID", id);
    } else {
        option_store.put("Cross ID", "");
    }
    if (claim)
        unit_claim = std::move(claim);
    return true;
}

void ACQ_CONTEXT::apply_request_flags()
{
    if (flags & DEBUG_MODE) {
        limits = {-100.0, 100.0, 0.0, 1000000000.0};
    } else {
        limits = INPUT_LIMITS{};
        option_store.put("Measure Frequency Spectrum", "False");
    }
    if (!(flags & DEVELOPMENT_MODE))
        option_store.put("Cross Stability Metrics", "False");
}

int ACQ_CONTEXT::run_channel_count() const
{
    return settings->stability_channel_count.value >= 1 ? settings->stability_channel_count.value : 1;
}

uint32_t ACQ_CONTEXT::run_flags() const { return settings->cross_stability_metrics.value ? flags | CROSS_RUN : flags; }
