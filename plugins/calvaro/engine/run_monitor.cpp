#include "calvaro/engine/run_monitor.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

constexpr int64_t WARNING_INTERVAL_US = 750000;
constexpr double DRIFT_GAIN = 0.8;
constexpr double NO_ERROR_SEEN = 10000;

}  // namespace

FREQUENCY_MONITOR::FREQUENCY_MONITOR(double narrowband_hz, double adc_clock_hz, MONITOR_THRESHOLDS thresholds,
                                     bool stability_measured, bool warnings_are_errors, std::function<int()> random)
    : narrowband_hz_(narrowband_hz), adc_clock_hz_(adc_clock_hz), thresholds_(thresholds),
      stability_(stability_measured), warnings_are_errors_(warnings_are_errors), random_(std::move(random))
{
}

double FREQUENCY_MONITOR::rotation_increment(double detected_hz) const
{
    return 2 * std::numbers::pi / narrowband_hz_ * lo2_hz_ / (adc_clock_hz_ / detected_hz);
}

void FREQUENCY_MONITOR::restart_phases()
{
    previous_.fill(0.0);
}

std::string FREQUENCY_MONITOR::frequency_text(bool error, int jack, double df) const
{
    char text[256];
    const char* lead = error ? "Error" : "Warning";
    const char* tail = error ? "" : " -- measurement accuracy may be compromised";
    if (std::fabs(df) >= thresholds_.bandwidth_hz) {
        if (stability_) {
            std::snprintf(text, sizeof text, "%s: Channel %d frequency error exceeds selected measurement bandwidth (%.0lf Hz)%s",
                          lead, jack, thresholds_.bandwidth_hz, tail);
        } else {
            std::snprintf(text, sizeof text, "%s: Excessive frequency error in channel %d%s", lead, jack, tail);
        }
    } else {
        std::snprintf(text, sizeof text, "%s: Channel %d frequency error %+.1lf Hz (tolerance +/- %.1lf Hz)%s", lead, jack,
                      df, thresholds_.warning_hz, tail);
    }
    return text;
}

FREQUENCY_CHECK FREQUENCY_MONITOR::check(const MONITOR_INPUTS& inputs, int64_t samples, int64_t now_us)
{
    FREQUENCY_CHECK result;
    std::array<double, 4> df{};
    std::array<bool, 4> measured{};
    double smallest = NO_ERROR_SEEN;
    bool common = true;
    bool any = false;
    int sign = 0;
    for (int adc = 0; adc < 4; ++adc) {
        if (!inputs.used[adc]) {
            continue;
        }
        const double phi = inputs.accumulated_phase[adc];
        if (previous_[adc] == PHASE_NOT_VALID || samples <= 0) {
            previous_[adc] = phi;
            common = false;
            continue;
        }
        df[adc] = (phi - previous_[adc]) / (samples * 2 * std::numbers::pi / narrowband_hz_);
        previous_[adc] = phi;
        measured[adc] = true;
        const double scaled = adc_clock_hz_ / inputs.detected_hz[adc] * std::fabs(df[adc]);
        const int this_sign = df[adc] > 0 ? 1 : -1;
        if (!any) {
            sign = this_sign;
            any = true;
        } else if (this_sign != sign) {
            common = false;
        }
        if (scaled >= thresholds_.drift_hz) {
            smallest = std::min(smallest, scaled);
        } else {
            common = false;
        }
    }
    if (any && common) {
        lo2_hz_ += DRIFT_GAIN * smallest * sign;
        result.drift_corrected = true;
        result.drift_hz = smallest * sign;
    }
    for (int k = 0; k < 4; ++k) {
        const int adc = (round_robin_ + k) % 4;
        if (!measured[adc] || std::fabs(df[adc]) <= thresholds_.warning_hz) {
            continue;
        }
        if (warnings_are_errors_) {
            result.error = true;
            result.reported_adc = adc;
            result.text = frequency_text(true, inputs.jack[adc], df[adc]);
        } else if (now_us - last_warning_us_ + random_() >= WARNING_INTERVAL_US) {
            result.reported_adc = adc;
            result.text = frequency_text(false, inputs.jack[adc], df[adc]);
            last_warning_us_ = now_us;
            round_robin_ = (round_robin_ + 1) % 4;
        }
        break;
    }
    return result;
}
