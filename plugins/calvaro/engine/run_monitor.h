// The run monitor's watch over the inputs while the instrument streams: each input's frequency
// error from its phase advance, the common-mode drift that all inputs share (corrected by a
// second local oscillator offset), and warnings or errors for inputs off by more than the
// measurement bandwidth allows, rate-limited with a random jitter and rotated over the inputs.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

inline constexpr double PHASE_NOT_VALID = std::numeric_limits<double>::max();

// The frequency thresholds: ENBW, ENBW / 10 and ENBW / 100 once the stability chain set them.
struct MONITOR_THRESHOLDS {
    double bandwidth_hz = 5000;
    double warning_hz = 5000;
    double drift_hz = 2500;

    static MONITOR_THRESHOLDS of_enbw(double enbw_hz) { return {enbw_hz, enbw_hz / 10, enbw_hz / 100}; }
};

// What one frequency check found and did.
struct FREQUENCY_CHECK {
    bool drift_corrected = false;
    double drift_hz = 0;           // smallest scaled error times the common sign
    int reported_adc = -1;         // the input warned of (or failed), -1 none
    bool error = false;            // a warning treated as an error
    std::string text;              // its warning or failure text
};

struct MONITOR_INPUTS {
    std::array<bool, 4> used{};
    std::array<int, 4> jack{};                 // jack number of each ADC for the texts
    std::array<double, 4> detected_hz{};
    std::array<double, 4> accumulated_phase{}; // narrowband phase (rad)
};

class FREQUENCY_MONITOR {
public:
    // The random source gives 0..32767, taken as microseconds of jitter.
    FREQUENCY_MONITOR(double narrowband_hz, double adc_clock_hz, MONITOR_THRESHOLDS thresholds,
                      bool stability_measured, bool warnings_are_errors, std::function<int()> random);

    // One check over n narrowband samples since the last, at elapsed time now (us).
    FREQUENCY_CHECK check(const MONITOR_INPUTS& inputs, int64_t samples, int64_t now_us);

    double lo2_hz() const { return lo2_hz_; }
    // The rotation increment per narrowband sample of an input that cancels LO2.
    double rotation_increment(double detected_hz) const;
    void restart_phases();

private:
    std::string frequency_text(bool error, int jack, double df) const;

    double narrowband_hz_;
    double adc_clock_hz_;
    MONITOR_THRESHOLDS thresholds_;
    bool stability_;
    bool warnings_are_errors_;
    std::function<int()> random_;
    std::array<double, 4> previous_{PHASE_NOT_VALID, PHASE_NOT_VALID, PHASE_NOT_VALID, PHASE_NOT_VALID};
    double lo2_hz_ = 0;
    int64_t last_warning_us_ = 0;
    int round_robin_ = 0;
};
