// The run monitor, called after every transfer: gated dither, the inputs' frequency errors and
// common drift, their amplitudes, and the run states up to acquiring; and the run's finish.
#include "calvaro/engine/rf_process.h"

#include "calvaro/device/io_context.h"

#include <cmath>
#include <numbers>

namespace {

constexpr int64_t DRIFT_CHECK_US = 25000;
constexpr int64_t AMPLITUDE_CHECK_US = 500000;
constexpr int64_t WARNING_INTERVAL_US = 750000;
constexpr int64_t DRIFT_REPORT_US = 1000000;
constexpr double AMPLITUDE_TOLERANCE_DB = 3;
constexpr std::array<int, 4> JACK_OF_ADC = {3, 1, 4, 2};

double rounded_db(double db)
{
    return db < 0 ? -std::floor(-db + 0.5) : std::floor(db + 0.5);
}

}  // namespace

void RF_PROCESS::report(bool as_error, const std::string& text)
{
    if (io_.connection_lost())
        host_.debug(text + "\n");
    else if (as_error)
        host_.failure(text);
    else
        host_.warning(text);
}

void RF_PROCESS::gated_dither()
{
    const int64_t now = clocks_.system_ms();
    if (next_dither_ms_ == 0 || now - next_dither_ms_ <= 0)
        return;
    io_.POCXO_set_oven_parameter(4, 1);
    std::vector<uint8_t> program;
    std::string states;
    for (int k = 0; k < 4; ++k) {
        if (!channel_dither_gated(k))
            continue;
        const bool on = (random_value() & 1) != 0;
        io_.write_adc_register(program, k, 0x30, on ? 0x10 : 0);
        io_.write_adc_register(program, k, 0xff, 1);
        states += engine_text(on ? "\x1b[01m\x1b[32m%d \x1b[0m" : "\x1b[32m%d \x1b[0m", k);
    }
    io_.FPGA_PSM(program.data(), static_cast<int>(program.size()), false);
    io_.POCXO_set_oven_parameter(4, 0);
    log("   Dither: %s\n", states.c_str());
    next_dither_ms_ = now + 2000 + random_value() % 3000;
}

void RF_PROCESS::check_frequencies()
{
    MONITOR_INPUTS inputs;
    for (int k = 0; k < 4; ++k) {
        const ADC& a = adc_[static_cast<size_t>(k)];
        inputs.used[static_cast<size_t>(k)] = a.used;
        inputs.jack[static_cast<size_t>(k)] = JACK_OF_ADC[static_cast<size_t>(k)];
        inputs.detected_hz[static_cast<size_t>(k)] = a.detected_hz;
        inputs.accumulated_phase[static_cast<size_t>(k)] = a.nb.accumulated;
    }
    const int64_t samples = nb_samples_ - drift_samples_;
    last_drift_us_ = elapsed_us_;
    drift_samples_ = nb_samples_;
    const FREQUENCY_CHECK check = monitor_->check(inputs, samples, elapsed_us_);
    if (check.drift_corrected) {
        if (elapsed_us_ - last_drift_report_us_ + random_value() >= DRIFT_REPORT_US) {
            log("   CM drift: = %.4lf Hz, LO2 = %.4lf Hz\n", check.drift_hz, monitor_->lo2_hz());
            last_drift_report_us_ = elapsed_us_;
        }
        for (ADC& a : adc_) {
            if (a.used)
                a.rotation_step = monitor_->rotation_increment(a.detected_hz);
        }
    }
    if (errors == 0 && check.reported_adc >= 0) {
        if (check.error)
            errors = 1;
        report(check.error, check.text);
    }
}

void RF_PROCESS::check_amplitudes()
{
    last_amplitude_us_ = elapsed_us_;
    for (int n = 0; n < 4; ++n) {
        const int k = (amplitude_index_ + n) % 4;
        const ADC& a = adc_[static_cast<size_t>(k)];
        // A channel without new samples since the last call has nothing to tell.
        if (!a.used || a.power_count == 0)
            continue;
        const double mean = a.power_sum / a.power_count;
        const double level =
            rounded_db(io_.calibrated_level(a.detected_hz, a.attenuation_db, 10 * std::log10(mean), a.splitter));
        if (std::fabs(level - a.input_dbm) <= AMPLITUDE_TOLERANCE_DB)
            continue;
        const int jack = JACK_OF_ADC[static_cast<size_t>(k)];
        if (warnings_are_errors_) {
            ++errors;
            fail("Error: Channel %d amplitude was %+2.0lf dBm, now %2.0lf dBm", jack, a.input_dbm, level);
        } else if (elapsed_us_ - last_warning_us_ + random_value() >= WARNING_INTERVAL_US) {
            host_.warning(engine_text("Warning: Channel %d amplitude was %+2.0lf dBm, now %2.0lf dBm", jack, a.input_dbm,
                                      level));
            last_warning_us_ = elapsed_us_;
            amplitude_index_ = (amplitude_index_ + 1) % 4;
        }
        break;
    }
}

bool RF_PROCESS::monitor()
{
    if (channel_dither_gated(-1))
        gated_dither();
    if ((run_state_ == RUN_AWAITING_GATE || run_state_ == RUN_ACQUIRING) && elapsed_us_ - last_drift_us_ >= DRIFT_CHECK_US)
        check_frequencies();
    if (errors == 0 && elapsed_us_ - last_amplitude_us_ >= AMPLITUDE_CHECK_US &&
        (run_state_ == RUN_AWAITING_GATE || run_state_ == RUN_ACQUIRING))
        check_amplitudes();
    if (errors != 0)
        return false;
    if (run_state_ == RUN_PREPARING) {
        acquisition_start_us_ = elapsed_us_;
        log("\n");
        host_.status("Preparing acquisition . . .");
        run_state_ = RUN_AWAITING_GATE;
    } else if (run_state_ == RUN_AWAITING_GATE && host_.acquisition_gate()) {
        for (ADC& a : adc_)
            a.nb.accumulated = 0;
        monitor_->restart_phases();
        drift_samples_ = nb_samples_;
        last_drift_us_ = last_amplitude_us_ = last_warning_us_ = elapsed_us_;
        run_state_ = RUN_ACQUIRING;
    }
    for (ADC& a : adc_) {
        a.power_sum = 0;
        a.power_count = 0;
    }
    return true;
}

bool RF_PROCESS::finish(bool completed, const std::string& note)
{
    if (completed)
        drain_workers();
    shutdown();
    bool complete = false;
    if (failures > 0) {
        host_.finish_acquisition(8);
    } else if (errors > 0) {
        host_.finish_acquisition(timeouts > 0 ? 7 : 6);
    } else if (host_.finish_acquisition(5)) {
        host_.status(note.empty() ? "Acquisition complete" : "Acquisition complete. " + note);
        log("%lld NB samples/sec", static_cast<long long>(nb_samples_ * 1000000 / (elapsed_us_ - acquisition_start_us_ + 1)));
        complete = true;
    }
    if (!complete && !note.empty())
        host_.debug(note);
    io_.set_default_attenuation();
    return complete;
}
