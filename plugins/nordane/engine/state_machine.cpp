// The measurement state machine: finds the frequencies and levels of the used ADCs, sets the
// attenuators, tunes the local oscillators, calibrates the ADC clock against the reference, waits
// for the trigger gate and then supervises drift and amplitude while the run acquires.
#include "nordane/engine/engine.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

constexpr double INPUT_SPREAD_HZ = 6.0;
constexpr double SPECIFIED_TOLERANCE_HZ = 1000.0;
constexpr double LEVEL_OFFSET_DB = 7.1;
constexpr int64_t SECOND = 1000000;

} // namespace

void NORDANE_ENGINE::fail(const char* fmt, ...)
{
    char text[512];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    host.report(REPORT::FAILURE, text);
}

void NORDANE_ENGINE::status(const char* text)
{
    host.report(REPORT::STATUS, text);
}

void NORDANE_ENGINE::write_option(const char* name, double value)
{
    char text[64];
    snprintf(text, sizeof text, "%.16lG", value);
    host.set_option(name, text);
}

void NORDANE_ENGINE::enter(int next)
{
    state.state = next;
    state_timer = elapsed_us;
}

void NORDANE_ENGINE::clear_powers()
{
    for (int k = 0; k < ADC_COUNT; ++k) {
        power_sum[k] = 0;
        power_count[k] = 0;
        last_power[k] = 0;
    }
}

void NORDANE_ENGINE::tune_dds()
{
    double achieved_input = input_hz, achieved_reference = reference_hz;
    control->set_dds(clock_estimate, input_hz, reference_hz, plan.reference_mask, achieved_input, achieved_reference);
    host_printf(host, REPORT::DEBUG, "   DDS err in:  %+lE\n", (achieved_input - input_hz) / input_hz);
    host_printf(host, REPORT::DEBUG, "   DDS err ref: %+lE\n", (achieved_reference - reference_hz) / reference_hz);
    double interval = stability ? stability->output_interval() : 0.0;
    state.dds_correction_input = (achieved_input - input_hz) * 2 * M_PI * interval;
    state.dds_correction_reference = (achieved_reference - reference_hz) * 2 * M_PI * interval;
    for (int k = 0; k < ADC_COUNT; ++k) {
        if (!plan.used[k])
            continue;
        bool reference = plan.is_reference(k);
        double achieved = reference ? achieved_reference : achieved_input;
        double requested = reference ? reference_hz : input_hz;
        host_printf(host, REPORT::DEBUG, reference ? "   DDS %d (ref): %.6lf\n" : "   DDS %d (inp): %.6lf\n", k, achieved);
        state.dds_correction[k] = (achieved - requested) * 2 * M_PI / settings.chain.sample_rate;
    }
}

bool NORDANE_ENGINE::run_state_machine()
{
    supervise_drift();
    supervise_amplitude();
    if (errors)
        return false;
    step();
    return errors == 0;
}

void NORDANE_ENGINE::supervise_drift()
{
    if (state.state != STATE_ACQUIRING || elapsed_us < drift_check + SECOND / 2)
        return;
    drift_check = elapsed_us;
    double dt = (packets - drift_snapshot) / settings.chain.sample_rate;
    drift_snapshot = packets;
    if (dt <= 0)
        return;
    double drift[ADC_COUNT] = {}, clock_drift[ADC_COUNT] = {}, adc_ratio[ADC_COUNT] = {};
    bool common = true;
    int sign = 0;
    double smallest = 1e300;
    for (int k = 0; k < ADC_COUNT; ++k) {
        if (!plan.used[k])
            continue;
        drift[k] = (phase[k] - previous_phase[k]) / (2 * M_PI * dt);
        adc_ratio[k] = measured[k] > 0 ? clock_estimate / measured[k] : 0.0;
        clock_drift[k] = adc_ratio[k] * std::fabs(drift[k]) / state.phase_scale[k];
        previous_phase[k] = phase[k];
        int s = drift[k] < 0 ? -1 : 1;
        if (clock_drift[k] < half_drift_tolerance || (sign && s != sign))
            common = false;
        sign = s;
        smallest = std::min(smallest, clock_drift[k]);
    }
    if (common && smallest < 100.0) {
        double d = sign * smallest;
        common_mode_offset += d * 0.5;
        host_printf(host, REPORT::DEBUG, "   CM drift = %.4lf Hz, LO2 = %.4lf Hz\n", d, common_mode_offset);
        for (int k = 0; k < ADC_COUNT; ++k)
            if (plan.used[k] && adc_ratio[k] > 0)
                state.nco_increment[k] = (2 * M_PI / settings.chain.sample_rate) * common_mode_offset / adc_ratio[k];
    }
    const int64_t phase_in_period = elapsed_us % (6 * SECOND);
    for (int k = 0; k < ADC_COUNT && errors == 0; ++k) {
        if (!plan.used[k] || std::fabs(drift[k]) <= drift_tolerance)
            continue;
        if (plan.is_reference(k)) {
            if (settings.warnings_as_errors) {
                ++errors;
                fail("Error: Reference channel drift %+.3lf Hz (tolerance +/- %.3lf Hz)", drift[k], drift_tolerance);
            } else if (phase_in_period >= 3 * SECOND) {
                host_printf(host, REPORT::WARNING,
                            "Warning: Reference channel drift %+.3lf Hz (tolerance +/- %.3lf Hz) -- measurement accuracy "
                            "may be compromised",
                            drift[k], drift_tolerance);
                return;
            }
        } else {
            const char* what = plan.stability_channels > 1 ? "mean error" : "drift";
            if (settings.warnings_as_errors) {
                ++errors;
                fail("Error: Input channel %s %+.3lf Hz (tolerance +/- %+.3lf Hz)", what, drift[k], drift_tolerance);
            } else if (phase_in_period < 3 * SECOND) {
                host_printf(host, REPORT::WARNING,
                            "Warning: Input channel %s %+.3lf Hz (tolerance +/- %+.3lf Hz) -- measurement accuracy may "
                            "be compromised",
                            what, drift[k], drift_tolerance);
                return;
            }
        }
    }
}

void NORDANE_ENGINE::supervise_amplitude()
{
    if (state.state < STATE_AMPLITUDE)
        return;
    bool change_due = state.state == STATE_ACQUIRING && elapsed_us >= amplitude_check + SECOND / 2;
    if (change_due)
        amplitude_check = elapsed_us;
    const double minimum = settings.limits.min_input_dbm;
    for (int k = 0; k < ADC_COUNT && errors == 0; ++k) {
        if (!plan.used[k] || power_count[k] == 0)
            continue;
        double p = power_sum[k] / power_count[k];
        if (state.state == 8)
            state.am_reference_power[k] = 2 * p;
        raw_amplitude[k] = control->input_level_correction(k, measured[k]) + 10 * std::log10(p) + LEVEL_OFFSET_DB -
                           channel_gain[k];
        amplitude[k] = raw_amplitude[k] - ((k == 0 || k == 2) && !settings.input_splitter ? 3.0 : 0.0);
        const bool reference = plan.is_reference(k);
        if (state.state >= 8 && amplitude[k] < minimum) {
            ++errors;
            if (state.state == 8)
                ++failures;
            host_printf(host, REPORT::DEBUG, "   (Amplitude error: Channel %d = %2.1lf dBm, cnt = %d, sum = %2.1lf)\n", k,
                        amplitude[k], static_cast<int>(power_count[k]), power_sum[k]);
            if (amplitude[k] < -20.0)
                fail(reference ? "Error: Low reference channel amplitude (at least %2.1lf dBm required)"
                               : "Error: Low input channel amplitude (at least %2.1lf dBm required)",
                     minimum);
            else
                fail(reference ? "Error: Reference channel amplitude %2.1lf dBm (at least %2.1lf dBm required)"
                               : "Error: Input channel amplitude %2.1lf dBm (at least %2.1lf dBm required)",
                     amplitude[k], minimum);
            return;
        }
        if (change_due && std::fabs(amplitude[k] - reference_amplitude[k]) > settings.limits.max_level_change_db) {
            change_due = false;
            if (settings.warnings_as_errors) {
                ++errors;
                fail(reference ? "Error: Reference channel amplitude was %2.1lf dBm, now %2.1lf dBm"
                               : "Error: Input channel amplitude was %2.1lf dBm, now %2.1lf dBm",
                     reference_amplitude[k], amplitude[k]);
            } else {
                host_printf(host, REPORT::WARNING,
                            reference ? "Warning: Reference channel amplitude was %2.1lf dBm, now %2.1lf dBm"
                                      : "Warning: Input channel amplitude was %2.1lf dBm, now %2.1lf dBm",
                            reference_amplitude[k], amplitude[k]);
            }
        }
        power_sum[k] = 0;
        power_count[k] = 0;
    }
}

void NORDANE_ENGINE::step()
{
    const double rate = settings.chain.sample_rate;
    switch (state.state) {
    case 0:
        for (double& gain : channel_gain)
            gain = -7.0;
        level_low = level_retried = false;
        packets = 0;
        statistics_start_us = elapsed_us;
        host.report(REPORT::DEBUG, "\n");
        status("Looking for input signal . . .");
        enter(1);
        break;
    case 1:
        restart_crossings();
        for (double& f : measured)
            f = 0;
        enter(3);
        break;
    case 2:
        for (int k = 0; k < ADC_COUNT; ++k)
            if (plan.used[k] && crossing_total[k] <= 0)
                return;
        host.report(REPORT::DEBUG, "\n");
        status("Pretuning . . .");
        enter(1);
        break;
    case 3: {
        if (!waited(SECOND))
            return;
        for (int k = 0; k < ADC_COUNT; ++k) {
            if (!plan.used[k])
                continue;
            measured[k] = crossing_count[k] > 0 ? crossing_total[k] * rate / crossing_count[k] : 0.0;
            if (measured[k] > settings.limits.max_input_hz) {
                ++errors;
                ++failures;
                fail("Error: ADC channel %d frequency = %.1lf Hz (maximum = %2.1lf MHz)", k, measured[k],
                     settings.limits.max_input_hz / 1e6);
                break;
            }
            host_printf(host, REPORT::DEBUG, "   ZCD %d: %2.9lf MHz\n", k, measured[k] / 1e6);
        }
        if (errors == 0 && plan.stability_channels > 1 && plan.first_input >= 0)
            for (int k = 0; k < ADC_COUNT; ++k)
                if (plan.used[k] && !plan.is_reference(k) &&
                    std::fabs(measured[k] - measured[plan.first_input]) > INPUT_SPREAD_HZ) {
                    ++errors;
                    ++failures;
                    fail("Error: Input frequencies differ by approximately %0.1lf Hz (limit = %0.1lf Hz)",
                         std::fabs(measured[k] - measured[plan.first_input]), INPUT_SPREAD_HZ);
                    break;
                }
        if (errors)
            return;
        for (int k = 0; k < ADC_COUNT; ++k)
            if (plan.used[k] && measured[k] < settings.limits.min_input_hz) {
                status(plan.is_reference(k) ? "Waiting for valid reference signal . . ."
                                            : "Waiting for valid input signal . . .");
                enter(2);
                return;
            }
        clock_estimate = settings.adc_clock;
        const double measured_input = measured[plan.first_input];
        const double measured_reference = measured[plan.first_reference];
        if (!settings.auto_input) {
            input_hz = settings.specified_input;
            if (std::fabs(measured_input - input_hz) > SPECIFIED_TOLERANCE_HZ) {
                ++errors;
                ++failures;
                fail("Input frequency error exceeds %.1lf Hz (specified %.1lf Hz, measured %.1lf Hz)",
                     SPECIFIED_TOLERANCE_HZ, input_hz, measured_input);
                return;
            }
        } else {
            input_hz = measured_input;
        }
        if (!settings.auto_ref) {
            reference_hz = settings.specified_reference;
            if (std::fabs(measured_reference - reference_hz) > SPECIFIED_TOLERANCE_HZ) {
                ++errors;
                ++failures;
                fail("Reference frequency error exceeds %.1lf Hz (specified %.1lf Hz, measured %.1lf Hz)",
                     SPECIFIED_TOLERANCE_HZ, reference_hz, measured_reference);
                return;
            }
            double correction = clock_estimate * (measured_reference - reference_hz) / reference_hz;
            clock_estimate -= correction;
            host_printf(host, REPORT::DEBUG, "   Estimated ADC clock = %.3lf (%+.2lf Hz)\n", clock_estimate, correction);
        } else {
            reference_hz = measured_reference;
        }
        write_option("Input Freq", input_hz);
        write_option("Ref Freq", reference_hz);
        write_option("ADC Clock", clock_estimate);
        host.update_acquisition_parameters();
        host.report(REPORT::DEBUG, "\n");
        status("Pretuning . . .");
        enter(4);
        break;
    }
    case 4:
        tune_dds();
        enter(5);
        break;
    case 5:
        if (!waited(SECOND / 10))
            return;
        clear_powers();
        for (int k = 0; k < ADC_COUNT; ++k)
            raw_amplitude[k] = amplitude[k] = 0;
        host.report(REPORT::DEBUG, "\n");
        status("Setting attenuators . . .");
        enter(6);
        break;
    case 6:
        if (!waited(SECOND / 2))
            return;
        level_low = false;
        for (int k = 0; k < ADC_COUNT; ++k) {
            if (!plan.used[k])
                continue;
            double dbfs = raw_amplitude[k] - control->input_level_correction(k, measured[k]) + channel_gain[k] + 1.0;
            host_printf(host, REPORT::DEBUG, "   ampl_dBm[%d] = %+2.1lf (%+2.1lf dBFS): ", k, raw_amplitude[k], dbfs);
            channel_gain[k] -= dbfs;
            host_printf(host, REPORT::DEBUG, "requested %+2.1lf dB gain, ", channel_gain[k]);
            if (!control->set_channel_gain(k, channel_gain[k])) {
                host.report(REPORT::DEBUG, "\n");
                ++errors;
                ++failures;
                return;
            }
            host_printf(host, REPORT::DEBUG, "got %+2.1lf dB\n", channel_gain[k]);
            if (amplitude[k] < settings.limits.min_input_dbm)
                level_low = true;
        }
        clear_powers();
        for (int k = 0; k < ADC_COUNT; ++k)
            raw_amplitude[k] = reference_amplitude[k] = amplitude[k] = 0;
        enter(7);
        break;
    case 7:
        if (!waited(SECOND / 4))
            return;
        if (level_low && !level_retried) {
            level_retried = true;
            host.report(REPORT::DEBUG, "   (Signal level was too low with max attenuation, retrying)\n");
            enter(1);
            return;
        }
        host.report(REPORT::DEBUG, "\n");
        status("Measuring amplitude . . .");
        enter(8);
        break;
    case 8: {
        if (!waited(SECOND))
            return;
        for (int k = 0; k < ADC_COUNT; ++k)
            if (plan.used[k]) {
                host_printf(host, REPORT::DEBUG, "   Ch %d: %.2lf dBm\n", k, amplitude[k]);
                reference_amplitude[k] = amplitude[k];
            }
        write_option("Input Amplitude", amplitude[plan.first_input]);
        write_option("Ref Amplitude", amplitude[plan.first_reference]);
        std::string multichannel;
        for (int ch = 0; ch < plan.stability_channels; ++ch) {
            int a = plan.stability_first[ch], b = plan.stability_second[ch];
            int input_side = plan.is_reference(a) ? b : a;
            char text[64];
            snprintf(text, sizeof text, "%.16lf,", amplitude[input_side]);
            multichannel += text;
        }
        host.set_option("Multichannel Input dBm", multichannel.c_str());
        host.update_acquisition_parameters();
        host.report(REPORT::DEBUG, "\n");
        status("Measuring frequency . . .");
        enter(9);
        break;
    }
    case 9:
        restart_phases();
        for (double& scale : state.phase_scale)
            scale = 1.0;
        fine_snapshot = packets;
        enter(10);
        break;
    case 10:
    case 12: {
        if (!waited(SECOND))
            return;
        double t = (packets - fine_snapshot) / rate;
        const bool verifying = state.state == 12;
        host_printf(host, REPORT::DEBUG,
                    verifying ? "   Verifying: %lld fine-tune samples = %.2lf seconds at %.2lf Hz\n"
                              : "   %lld fine-tune samples = %.2lf seconds at %.2lf Hz\n",
                    static_cast<long long>(packets - fine_snapshot), t, rate);
        double input_sum = 0, reference_sum = 0;
        int inputs = 0, references = 0;
        for (int k = 0; k < ADC_COUNT; ++k) {
            if (!plan.used[k])
                continue;
            double offset = phase[k] / (2 * M_PI) / (state.phase_scale[k] * t);
            host_printf(host, REPORT::DEBUG, "   Ch %d: %+.4lf radians, %+.6lf Hz\n", k, phase[k], offset);
            if (plan.is_reference(k)) {
                reference_sum += offset;
                ++references;
            } else {
                input_sum += offset;
                ++inputs;
            }
        }
        double input_average = inputs ? input_sum / inputs : 0.0;
        double reference_average = references ? reference_sum / references : 0.0;
        if (!verifying) {
            host_printf(host, REPORT::DEBUG, "   INP channel avg = %+.6lf Hz\n", input_average);
            host_printf(host, REPORT::DEBUG, "   Ref channel avg = %+.6lf Hz\n", reference_average);
            if (settings.auto_input)
                input_hz += input_average;
            if (settings.auto_ref)
                reference_hz += reference_average;
            write_option("Input Freq", input_hz);
            write_option("Ref Freq", reference_hz);
            host.update_acquisition_parameters();
            ratio = input_hz / reference_hz;
            for (int k = 0; k < ADC_COUNT; ++k)
                if (plan.is_reference(k))
                    state.phase_scale[k] = ratio;
            tune_dds();
            host_printf(host, REPORT::DEBUG, "   DDS correct I: %+lE rads\n", state.dds_correction_input);
            host_printf(host, REPORT::DEBUG, "   DDS correct R: %+lE rads\n", state.dds_correction_reference);
            enter(11);
            return;
        }
        host_printf(host, REPORT::DEBUG, "   Measured INP channel avg = %+.6lf Hz\n", input_average);
        host_printf(host, REPORT::DEBUG, "   Measured ref channel avg = %+.6lf Hz\n", reference_average);
        if (!settings.auto_ref) {
            double correction = clock_estimate * reference_average / reference_hz;
            clock_estimate -= correction;
            write_option("ADC Clock", clock_estimate);
            host.update_acquisition_parameters();
            host_printf(host, REPORT::DEBUG, "   Measured ADC clock = %.3lf (%+.2lf Hz)\n", clock_estimate, correction);
            if (std::fabs(correction) >= retune_goal) {
                ++retunes;
                host_printf(host, REPORT::DEBUG, "   Retuning (goal: < %.2lf Hz, attempt %d) ...\n", retune_goal, retunes);
                char text[160];
                snprintf(text, sizeof text, "Zeroing baseband IF (limit %.2lf Hz, current %.2lf Hz) . . .", retune_goal,
                         correction);
                host.report(REPORT::DEBUG, "\n");
                status(text);
                input_hz -= ratio * reference_average;
                enter(9);
                return;
            }
        }
        enter(13);
        break;
    }
    case 11:
        if (!waited(SECOND / 10))
            return;
        restart_phases();
        fine_snapshot = packets;
        if (retunes == 0) {
            host.report(REPORT::DEBUG, "\n");
            status("Calibrating measurement . . .");
        }
        enter(12);
        break;
    case 13:
        if (!host.acquisition_gate())
            return;
        if (!settings.auto_ref && std::fabs(clock_estimate - settings.adc_clock) > 300.0) {
            const double difference = clock_estimate - settings.adc_clock;
            if (settings.warnings_as_errors) {
                ++errors;
                fail("Error: Excessive self-calibration error (%+.1lf Hz) -- have you allowed sufficient warmup time?",
                     difference);
                return;
            }
            host_printf(host, REPORT::WARNING,
                        "Warning: Excessive self-calibration error (%+.1lf Hz) -- have you allowed sufficient warmup "
                        "time?",
                        difference);
        }
        state.seconds_per_radian = 1.0 / (input_hz * 2 * M_PI);
        for (int k = 0; k < ADC_COUNT; ++k) {
            phase[k] = 0;
            previous_phase[k] = 0;
        }
        drift_snapshot = packets;
        amplitude_check = elapsed_us;
        drift_check = elapsed_us + SECOND / 4;
        enter(STATE_ACQUIRING);
        break;
    default:
        break;
    }
}
