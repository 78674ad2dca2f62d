// The engine's construction: the channel set-up from the options, the input search and clock
// planning, the frequencies each input is measured against, the options written for the host,
// and the filters, segments, chains and workers; and its shutdown.
#include "calvaro/engine/rf_process.h"

#include "calvaro/host/acq_settings.h"
#include "calvaro/device/io_context.h"
#include "core/usb/usb_bus.h"
#include "platform/dsp/fir.h"
#include "platform/dsp/frequency_text.h"
#include "platform/sys/clocks.h"
#include "platform/sys/thread_info.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <random>

namespace {

// ADC of each jack (1..4) and jack of each ADC.
constexpr std::array<int, 5> ADC_OF_JACK = {-1, 1, 3, 0, 2};
constexpr std::array<int, 4> JACK_OF_ADC = {3, 1, 4, 2};
constexpr std::array<int, 4> JACK_ORDER = {1, 3, 0, 2};   // ADCs in jack order 1..4
constexpr double MIN_INPUT_HZ = 950e3;
constexpr double WIDEBAND_MIN_HZ = 1995000;
constexpr uint8_t DITHER_REGISTER = 0x30, DITHER_ON = 0x10, COMMIT_REGISTER = 0xff;
constexpr int OVEN_SHUTDOWN = 4;

int adc_of_jack(int jack)
{
    return jack >= 1 && jack <= 4 ? ADC_OF_JACK[static_cast<size_t>(jack)] : -1;
}

// "a" or "a-b" jack numbers; b is 0 when absent.
void parse_pair(const char* text, int& a, int& b)
{
    a = b = 0;
    std::sscanf(text, "%d", &a);
    if (const char* dash = std::strchr(text, '-'))
        std::sscanf(dash + 1, "%d", &b);
}

int64_t default_us()
{
    return monotonic_us();
}

int64_t default_ms()
{
    return monotonic_ms();
}

}  // namespace

std::string engine_text(const char* fmt, ...)
{
    char text[1024];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    return text;
}

void RF_PROCESS::fail(const char* fmt, ...)
{
    char text[1024];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    report(true, text);
}

void RF_PROCESS::log(const char* fmt, ...)
{
    char text[1024];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    host_.debug(text);
}

RF_PROCESS::RF_PROCESS(ENGINE_HOST& host, ACQ_SETTINGS& settings, uint32_t flags, CV_IO_CONTEXT& io,
                       ENGINE_CLOCKS clocks, ENGINE_FILES files, ENGINE_PACING pacing)
    : host_(host), settings_(settings), io_(io), clocks_(std::move(clocks)), files_(std::move(files)),
      pacing_(std::move(pacing)), intake_waits_(pacing_.intake_waits.value_or(usb_stream_waits_for_reader())),
      flags_(flags)
{
    if (!clocks_.system_us)
        clocks_.system_us = default_us;
    if (!clocks_.system_ms)
        clocks_.system_ms = default_ms;
    if (!clocks_.random) {
        auto generator = std::make_shared<std::minstd_rand>(std::random_device{}());
        clocks_.random = [generator] { return static_cast<int>((*generator)() % 32768); };
    }
    next_dither_ms_ = clocks_.system_ms() + 10000;
    const auto make_rings_resident = [this] {
        for (SAMPLE_RING* ring : {&nb_pm_ring_, &nb_am_ring_, &wb_pm_ring_, &wb_am_ring_})
            ring->make_resident();
    };
    try {
        ring_pages_ = std::jthread([make_rings_resident] {
            set_thread_name("Ring pages thread", CALLING_THREAD);
            make_rings_resident();
        });
    } catch (const std::system_error&) {
        make_rings_resident();
    }
    active_ = construct();
}

RF_PROCESS::~RF_PROCESS()
{
    shutdown();
    for (int k = 0; k < STABILITY_CHANNELS; ++k) {
        combs_[k].release();
        vars_[k].release();
    }
}

void RF_PROCESS::shutdown()
{
    const bool was_active = active_;
    active_ = false;
    if (nb_worker_)
        nb_worker_->stop();
    if (wb_worker_)
        wb_worker_->stop();
    nb_worker_.reset();
    wb_worker_.reset();
    free_segments();
    for (ADC& a : adc_) {
        DSP_FIR_instance_destroy(a.fir_i);
        DSP_FIR_instance_destroy(a.fir_q);
        a.fir_i = a.fir_q = nullptr;
    }
    DSP_FIR_destroy(compensation_);
    compensation_ = nullptr;
    log("      RF_PROCESS::shutdown() complete, active = %d\n", was_active ? 1 : 0);
}

bool RF_PROCESS::construct()
{
    const ACQ_SETTINGS& s = settings_;
    window_code_ = s.fft_win_index.value != 0 ? 4 : 0;
    dither_level_ = s.dither_level.value;
    estimator_ = s.syx_estimator_index.value;
    spur_threshold_ = s.spur_threshold.value;
    stability_count_ = s.stability_channel_count.value;
    cancel_drift_ = s.cancel_cm_drift.value;
    overlapped_ = s.overlapped.value;
    overlap_ = s.overlap_percent.value / 100;
    attenuate_spurs_ = s.attenuate_instrument_spurs.value;
    decimation_ = s.decimation.value;
    output_decimation_ = s.output_decimation.value;
    warnings_are_errors_ = s.warnings_treated_as_errors.value;
    rate_index_ = s.rate_index.value;
    role_ = s.role.value;
    converter_ = s.ext_converter.value;
    ext_lo_hz_ = converter_ == 1 || converter_ == 2 ? s.ext_lo.value * 1e6 : 0;
    ext_n_ = s.ext_n.value;
    debug_mode_ = (flags_ & 0x80000000u) != 0;
    development_ = (flags_ & 0x20000000u) != 0;
    // A stop of the run is asked for between the steps: it ends the set-up, silently.
    const auto go_on = [this] { return host_.thread_command() != VXL_CMD_STOP; };
    return read_channels() && go_on() && search_and_plan() && go_on() && convert_frequencies() &&
           load_segment_table() && go_on() && ((mask_ & (MEASURE_PM | MEASURE_AM)) == 0 || build_segments()) &&
           go_on() && (!(mask_ & MEASURE_STABILITY) || build_stability_chain()) && go_on() &&
           (set_dither(), apply_dds_tuning(), true) && write_input_options() && start_workers();
}

bool RF_PROCESS::read_channels()
{
    const ACQ_SETTINGS& s = settings_;
    if (s.measure_pm_noise.value)
        mask_ |= MEASURE_PM;
    if (s.measure_am_noise.value)
        mask_ |= MEASURE_AM;
    if (s.measure_stability.value)
        mask_ |= MEASURE_STABILITY;
    const bool enabled[4] = {s.ch_1_enabled.value, s.ch_2_enabled.value, s.ch_3_enabled.value, s.ch_4_enabled.value};
    const int modes[4] = {s.ch_1_freq_mode.value, s.ch_2_freq_mode.value, s.ch_3_freq_mode.value, s.ch_4_freq_mode.value};
    const int stab[4] = {s.ch_1_stability_ref.value, s.ch_2_stability_ref.value, s.ch_3_stability_ref.value,
                         s.ch_4_stability_ref.value};
    const int noise[4] = {s.ch_1_noise_ref.value, s.ch_2_noise_ref.value, s.ch_3_noise_ref.value, s.ch_4_noise_ref.value};
    const double rounding[4] = {s.ch_1_rounding.value, s.ch_2_rounding.value, s.ch_3_rounding.value, s.ch_4_rounding.value};
    const double specified[4] = {s.ch_1_specified_frequency.value, s.ch_2_specified_frequency.value,
                                 s.ch_3_specified_frequency.value, s.ch_4_specified_frequency.value};
    for (int jack = 1; jack <= 4; ++jack) {
        const size_t j = static_cast<size_t>(jack - 1);
        ADC& a = adc_[static_cast<size_t>(adc_of_jack(jack))];
        a.enabled = enabled[j];
        a.mode = modes[j];
        a.value_hz = (a.mode == 0 ? rounding[j] : specified[j]) * 1e6;
        a.stability_ref = adc_of_jack(stab[j] + 1);
        a.noise_ref = adc_of_jack(noise[j] + 1);
    }
    for (int k = 0; k < 4; ++k) {
        ADC& a = adc_[static_cast<size_t>(k)];
        if (a.stability_ref == k)
            a.stability_ref = -1;
        if (a.noise_ref == k)
            a.noise_ref = -1;
        log("   Ch %d: enabled=%d, mode=%d, val=%lf, stab=%d, noise=%d", k, a.enabled ? 1 : 0, a.mode, a.value_hz / 1e6,
            a.stability_ref, a.noise_ref);
    }
    const char* nothing = "Stability measurement is not enabled, and no noise reference channel pair is specified.  "
                          "Nothing to do";
    if ((mask_ & MEASURE_PM) && !s.pm_ok.value) {
        mask_ &= ~MEASURE_PM;
        if (!(mask_ & MEASURE_STABILITY)) {
            fail("%s", nothing);
            return false;
        }
    }
    if ((mask_ & MEASURE_AM) && !s.am_ok.value) {
        mask_ &= ~MEASURE_AM;
        if (!(mask_ & MEASURE_STABILITY)) {
            fail("%s", nothing);
            return false;
        }
    }
    if (mask_ & (MEASURE_PM | MEASURE_AM)) {
        int a[2], b[2];
        parse_pair(s.fft_0.value, a[0], b[0]);
        parse_pair(s.fft_1.value, a[1], b[1]);
        if (adc_of_jack(a[0]) < 0 || adc_of_jack(a[1]) < 0) {
            fail("When AM or phase noise measurements are enabled, two noise reference input channels must be specified");
            return false;
        }
        for (int m = 0; m < 2; ++m) {
            fft_minuend_[static_cast<size_t>(m)] = adc_of_jack(a[m]);
            fft_subtrahend_[static_cast<size_t>(m)] = adc_of_jack(b[m]);
        }
        auto print_form = [&](const char* lead, const std::array<int, 2>& x, const std::array<int, 2>& y) {
            if (y[0] < 0 && y[1] < 0)
                log("%s%d * conj(%d)\n", lead, x[0], x[1]);
            else if (y[1] < 0)
                log("%s(%d - %d) * conj(%d)\n", lead, x[0], y[0], x[1]);
            else if (y[0] < 0)
                log("%s%d * conj(%d - %d)\n", lead, x[0], x[1], y[1]);
            else
                log("%s(%d - %d) * conj(%d - %d)\n", lead, x[0], y[0], x[1], y[1]);
        };
        print_form("   FFT jacks: ", {a[0], a[1]}, {b[0] ? b[0] : -1, b[1] ? b[1] : -1});
        print_form("    FFT ADCs: ", fft_minuend_, fft_subtrahend_);
        for (int m = 0; m < 2; ++m) {
            adc_[static_cast<size_t>(fft_minuend_[static_cast<size_t>(m)])].used = true;
            if (fft_subtrahend_[static_cast<size_t>(m)] >= 0)
                adc_[static_cast<size_t>(fft_subtrahend_[static_cast<size_t>(m)])].used = true;
        }
    }
    if (mask_ & MEASURE_STABILITY) {
        int pairs = 0;
        const char* p = s.stability_ch.value;
        while (*p) {
            std::string token;
            while (*p && *p != ',')
                token += *p++;
            if (*p == ',')
                ++p;
            if (token.find_first_not_of(' ') == std::string::npos)
                continue;
            if (pairs == STABILITY_CHANNELS) {
                fail("More than %d stability channel pairs were specified", STABILITY_CHANNELS);
                return false;
            }
            if (token.find('-') == std::string::npos) {
                fail("Stability measurement requires at least two input jacks in each channel pair");
                return false;
            }
            int a = 0, b = 0;
            parse_pair(token.c_str(), a, b);
            if (a == b) {
                fail("Stability measurement requires two different inputs");
                return false;
            }
            const int ia = adc_of_jack(a), ib = adc_of_jack(b);
            if (ia < 0 || ib < 0) {
                fail("Stability measurement requires at least two input jacks in each channel pair");
                return false;
            }
            log("   Stability channel %d jacks: %d - %d\n", pairs, a, b);
            stab_[static_cast<size_t>(pairs)].input = ia;
            stab_[static_cast<size_t>(pairs)].reference = ib;
            adc_[static_cast<size_t>(ia)].used = adc_[static_cast<size_t>(ib)].used = true;
            log("    Stability channel %d ADCs: %d - %d\n", pairs, ia, ib);
            ++pairs;
        }
        if (pairs == 0) {
            fail("Stability measurement requires at least one channel with a valid stability reference assignment");
            return false;
        }
        // A count that disagrees with the pairs (a script can write either) counts the pairs.
        stability_count_ = pairs;
    }
    for (int k = 0; k < 4; ++k) {
        ADC& a = adc_[static_cast<size_t>(k)];
        if (a.used && !a.enabled) {
            fail("Input channel %d is used as a noise or stability reference, but was not enabled in the acquisition "
                 "dialog",
                 JACK_OF_ADC[static_cast<size_t>(k)]);
            return false;
        }
        if (a.enabled && !a.used)
            a.enabled = false;
    }
    if (mask_ & MEASURE_STABILITY) {
        const char* p = s.ref_ch.value;
        while (*p) {
            int jack = 0, used = 0;
            if (std::sscanf(p, "%d%n", &jack, &used) != 1) {
                fail("Syntax error in reference channel list");
                return false;
            }
            p += used;
            while (*p == ',' || *p == ' ')
                ++p;
            const int k = adc_of_jack(jack);
            if (k >= 0 && adc_[static_cast<size_t>(k)].used)
                stability_refs_ |= 1u << k;
        }
    }
    for (int k = 0; k < 4; ++k) {
        const ADC& a = adc_[static_cast<size_t>(k)];
        if (a.used && a.noise_ref >= 0)
            noise_refs_ |= 1u << a.noise_ref;
    }
    all_refs_ = stability_refs_ | noise_refs_;
    primary_refs_ = stability_refs_ ? stability_refs_ : noise_refs_;
    for (int k : JACK_ORDER) {
        const ADC& a = adc_[static_cast<size_t>(k)];
        if (first_input_ < 0 && a.used && !(all_refs_ & (1u << k)))
            first_input_ = k;
        if (first_reference_ < 0 && a.used && (primary_refs_ & (1u << k)))
            first_reference_ = k;
    }
    if (first_input_ >= 0)
        log("   INP_first_ADC: %d (J%d)\n", first_input_, JACK_OF_ADC[static_cast<size_t>(first_input_)]);
    else
        log("   INP_first_ADC: None\n");
    if (first_reference_ >= 0)
        log("   REF_first_ADC: %d (J%d)\n", first_reference_, JACK_OF_ADC[static_cast<size_t>(first_reference_)]);
    else
        log("   REF_first_ADC: None\n");
    int reference_split = s.input_splitter_ref.value, dut_split = s.input_splitter_dut.value;
    if (role_ == 2 || role_ == 3 || role_ == 6 || role_ == 5)
        reference_split = 0;
    if (role_ == 4 || role_ == 5)
        dut_split = 0;
    for (int k = 0; k < 4; ++k)
        adc_[static_cast<size_t>(k)].splitter = k == 1 || k == 3 ? reference_split : dut_split;
    return true;
}

double RF_PROCESS::jack_frequency(double dut_hz) const
{
    switch (converter_) {
    case 1: return dut_hz - ext_lo_hz_;
    case 2: return ext_lo_hz_ - dut_hz;
    case 3: return ext_n_ != 0 ? dut_hz / ext_n_ : dut_hz;
    default: return dut_hz;
    }
}

bool RF_PROCESS::search_and_plan()
{
    const ACQ_SETTINGS& s = settings_;
    manual_clock_ = !s.auto_clock.value;
    adc_clock_hz_ = s.adc_clock.value;
    io_.set_clock_trim(s.clock_oscillator_offset.value, true, false);
    unsigned used = 0;
    double specified[4] = {};
    for (int k = 0; k < 4; ++k) {
        const ADC& a = adc_[static_cast<size_t>(k)];
        if (a.used)
            used |= 1u << k;
        // A specified frequency names the DUT in front of any converter; the search looks for
        // what reaches the jack.
        if (a.used && a.mode == 2)
            specified[k] = (all_refs_ & (1u << k)) ? a.value_hz : jack_frequency(a.value_hz);
    }
    SEARCH_RESULT found;
    bool read_error = false;
    if (!io_.search_signals(found, &used, &adc_clock_hz_, manual_clock_, &read_error, specified)) {
        if (read_error)
            return false;
        std::vector<int> missing;
        for (int jack = 1; jack <= 4; ++jack) {
            const int k = adc_of_jack(jack);
            if (adc_[static_cast<size_t>(k)].used && found.not_found[static_cast<size_t>(k)])
                missing.push_back(jack);
        }
        const char* hint = role_ == 0
                               ? "Verify source connections, and ensure that any inactive channels are unchecked in the "
                                 "acquisition dialog"
                               : "Check source connections";
        switch (missing.size()) {
        case 1: fail("No signal detected at channel %d input.  %s", missing[0], hint); break;
        case 2: fail("Input signals not detected at channels %d and %d.  %s", missing[0], missing[1], hint); break;
        case 3:
            fail("Input signals not detected at channels %d, %d, and %d.  %s", missing[0], missing[1], missing[2], hint);
            break;
        case 4: fail("No signals detected at front-panel input jacks.  Check source connections"); break;
        default: fail("One or more input signals not detected.  %s", hint); break;
        }
        return false;
    }
    const double top_hz = io_.mod4 ? 405e6 : 205e6;
    for (int k = 0; k < 4; ++k) {
        ADC& a = adc_[static_cast<size_t>(k)];
        const size_t i = static_cast<size_t>(k);
        a.found = found.found[i];
        a.not_found = found.not_found[i];
        a.detected_hz = found.input_hz[i];
        a.zone = found.zone[i];
        a.band = found.band[i];
        a.detected_dbfs = found.level_dbfs[i];
        a.attenuation_db = found.attenuation_db[i];
    }
    for (int k = 0; k < 4; ++k) {
        const ADC& a = adc_[static_cast<size_t>(k)];
        if (!a.used)
            continue;
        if (!a.found)
            break;
        const int jack = JACK_OF_ADC[static_cast<size_t>(k)];
        if (!debug_mode_ && a.detected_hz < MIN_INPUT_HZ) {
            fail("Channel %d input at %.1lf kHz is below minimum frequency (%.1lf kHz)", jack, a.detected_hz / 1e3,
                 MIN_INPUT_HZ / 1e3);
            return false;
        }
        if (!debug_mode_ && a.detected_hz > top_hz) {
            fail("Channel %d input at %.1lf MHz is above maximum frequency (%.1lf MHz)", jack, a.detected_hz / 1e6,
                 top_hz / 1e6);
            return false;
        }
        log("   Ch %d detection: %2.9lf MHz, %.2lf dBfs, zone %d\n", k, a.detected_hz / 1e6, a.detected_dbfs, a.zone);
    }
    log("   ADC clock (nominal): %2.9lf MHz", adc_clock_hz_ / 1e6);

    double reference_hz = 10e6;
    if (first_reference_ >= 0) {
        const ADC& r = adc_[static_cast<size_t>(first_reference_)];
        switch (r.mode) {
        case 0: reference_hz = r.value_hz > 0 ? std::round(r.detected_hz / r.value_hz) * r.value_hz : r.detected_hz; break;
        case 1: fail("Frequency of first reference input channel cannot be set to 'Equal to reference'"); return false;
        case 2: reference_hz = r.value_hz; break;
        default: reference_hz = std::round(r.detected_hz); break;
        }
    }
    const double searched_clock = adc_clock_hz_;
    double nominal = adc_clock_hz_;
    size_t next = 0;
    for (;;) {
        double tones[4], measured[4], levels[4];
        for (int k = 0; k < 4; ++k) {
            tones[k] = measured[k] = adc_[static_cast<size_t>(k)].detected_hz;
            levels[k] = adc_[static_cast<size_t>(k)].detected_dbfs;
        }
        // A round whose measurement saw too few samples judges the clock it programmed.
        double clock = nominal;
        if (io_.measure_inputs(first_reference_, reference_hz, nominal, &clock, used, tones, measured, levels, 500)) {
            for (int k = 0; k < 4; ++k) {
                if (used & (1u << k)) {
                    adc_[static_cast<size_t>(k)].detected_hz = measured[k];
                    adc_[static_cast<size_t>(k)].detected_dbfs = levels[k];
                }
            }
        } else {
            log("   Input measurement saw too few samples: clock taken as %.6lf MHz nominal", nominal / 1e6);
        }
        adc_clock_hz_ = clock;
        if ((adc_clock_hz_ < 90e6 || adc_clock_hz_ > 125e6) && !development_) {
            if (first_reference_ >= 0)
                fail("Reference frequency (%.3lf MHz) too far from detected signal (%.3lf MHz)", reference_hz / 1e6,
                     adc_[static_cast<size_t>(first_reference_)].detected_hz / 1e6);
            else
                fail("Internal error: Valid ADC clock frequency could not be selected (%.3lf MHz)", adc_clock_hz_ / 1e6);
            return false;
        }
        double detected[4];
        for (int k = 0; k < 4; ++k)
            detected[k] = adc_[static_cast<size_t>(k)].detected_hz;
        if (io_.spur_margin(adc_clock_hz_, used, detected) > 0.1 || manual_clock_ || next >= CANDIDATE_CLOCKS_MHZ.size())
            break;
        double candidate = CANDIDATE_CLOCKS_MHZ[next++] * 1e6;
        if (candidate == searched_clock) {
            if (next >= CANDIDATE_CLOCKS_MHZ.size())
                break;
            candidate = CANDIDATE_CLOCKS_MHZ[next++] * 1e6;
        }
        log("   Adjusting clock to %.6lf MHz nominal", candidate / 1e6);
        io_.set_adc_clock(candidate / 1e6, true);
        if (!io_.check_clock_pll()) {
            cv_sleep_ms(100);
            if (!io_.check_clock_pll()) {
                fail("Clock synthesizer self-calibration failed");
                return false;
            }
        }
        if (host_.thread_command() == VXL_CMD_STOP) {
            host_.status("Cancelled");
            return false;
        }
        nominal = candidate;
    }
    return true;
}

bool RF_PROCESS::convert_frequencies()
{
    for (int k = 0; k < 4; ++k) {
        ADC& a = adc_[static_cast<size_t>(k)];
        if (!a.used)
            continue;
        const bool reference = (all_refs_ & (1u << k)) != 0;
        a.multiplier = 1;
        a.offset_hz = 0;
        if (!reference && converter_ == 1)
            a.offset_hz = ext_lo_hz_;
        else if (!reference && converter_ == 2) {
            a.multiplier = -1;
            a.offset_hz = ext_lo_hz_;
        } else if (!reference && converter_ == 3)
            a.multiplier = ext_n_;
        const double power = std::pow(10.0, a.detected_dbfs / 10);
        a.am_normalisation = power > 1e-30 ? 0.5 / power : 0;
        a.dut_hz = a.if_hz = a.detected_hz;
        if (a.mode == 2) {
            a.dut_hz = a.value_hz;
            a.if_hz = (a.dut_hz - a.offset_hz) / a.multiplier;
            a.estimated = false;
            a.digits = 0;
        } else if (a.mode == 0) {
            a.estimated = true;
            a.digits = a.value_hz > 0 ? std::clamp(static_cast<int>(std::lround(-std::log10(a.value_hz / 1e6))), 1, 9) : 9;
            char text[64];
            a.dut_hz = MHz_display_estimate(a.detected_hz * a.multiplier + a.offset_hz, a.digits, text, sizeof text);
            a.if_hz = (a.dut_hz - a.offset_hz) / a.multiplier;
            log("      Ch %d: Rounded %.6lf MHz to %.6lf MHz (%s), %d digit(s), IF = %.6lf MHz ", k, a.detected_hz / 1e6,
                a.dut_hz / 1e6, text, a.digits, a.if_hz / 1e6);
        }
    }
    for (int k = 0; k < 4; ++k) {
        ADC& a = adc_[static_cast<size_t>(k)];
        if (!a.used || a.mode != 1)
            continue;
        const int jack = JACK_OF_ADC[static_cast<size_t>(k)];
        if (converter_ != 0) {
            fail("Channel %d cannot be set to 'Equal to reference' when external frequency conversion or division is "
                 "enabled",
                 jack);
            return false;
        }
        int r = a.stability_ref;
        for (int step = 0; step < 4 && r >= 0 && r != k && adc_[static_cast<size_t>(r)].mode == 1; ++step)
            r = adc_[static_cast<size_t>(r)].stability_ref;
        if (r < 0 || r == k) {
            fail("Channel %d was set to 'Equal to reference', but no valid reference channel was specified", jack);
            return false;
        }
        const ADC& ref = adc_[static_cast<size_t>(r)];
        a.if_hz = ref.if_hz;
        a.dut_hz = ref.dut_hz;
        a.estimated = ref.estimated;
        a.digits = ref.digits;
    }
    unsigned used = 0;
    double detected[4];
    int bands[4];
    for (int k = 0; k < 4; ++k) {
        used |= adc_[static_cast<size_t>(k)].used ? 1u << k : 0;
        detected[k] = adc_[static_cast<size_t>(k)].detected_hz;
        bands[k] = adc_[static_cast<size_t>(k)].band;
    }
    io_.check_alias_margins(adc_clock_hz_, used, detected, bands);
    std::string error;
    if (!narrowband_rate(adc_clock_hz_, decimation_, nb_rate_, error)) {
        fail("%s", error.c_str());
        return false;
    }
    wb_rate_ = nb_rate_ * WIDEBAND_RATE_FACTOR;
    write_option(settings_.sample_rate, engine_text("%.16lG", nb_rate_).c_str());
    write_option(settings_.adc_clock, engine_text("%.16lG", adc_clock_hz_).c_str());
    for (int k = 0; k < 4; ++k) {
        ADC& a = adc_[static_cast<size_t>(k)];
        if (!a.used)
            continue;
        const double level = io_.calibrated_level(a.detected_hz, a.attenuation_db, a.detected_dbfs, a.splitter);
        a.input_dbm = level < 0 ? -std::floor(-level + 0.5) : std::floor(level + 0.5);
        const double minimum = a.mode == 2 ? -20 : -10;
        if (a.input_dbm < minimum) {
            fail("Channel %d input (%.1lf MHz, %.0lf dBm) is below minimum power (%.1lf dBm)",
                 JACK_OF_ADC[static_cast<size_t>(k)], a.detected_hz / 1e6, std::max(a.input_dbm, -300.0), minimum);
            return false;
        }
        if (a.detected_hz < WIDEBAND_MIN_HZ)
            wideband_allowed_ = false;
    }
    return true;
}

void RF_PROCESS::set_dither()
{
    io_.POCXO_set_oven_parameter(OVEN_SHUTDOWN, 1);
    for (int k = 0; k < 4; ++k) {
        if (!adc_[static_cast<size_t>(k)].used)
            continue;
        const bool on = channel_dithered(k);
        std::vector<uint8_t> program;
        io_.write_adc_register(program, k, DITHER_REGISTER, on ? DITHER_ON : 0);
        io_.write_adc_register(program, k, COMMIT_REGISTER, 1);
        log(on ? "      %d: Dither on" : "      %d: Dither off", k);
        io_.FPGA_PSM(program.data(), static_cast<int>(program.size()), true);
    }
    io_.POCXO_set_oven_parameter(OVEN_SHUTDOWN, 0);
}

void RF_PROCESS::apply_dds_tuning()
{
    double frequencies[4], residuals[4];
    for (int k = 0; k < 4; ++k)
        frequencies[k] = adc_[static_cast<size_t>(k)].detected_hz;
    io_.load_dds(adc_clock_hz_, frequencies, residuals);
    for (int k = 0; k < 4; ++k) {
        ADC& a = adc_[static_cast<size_t>(k)];
        if (!a.used)
            continue;
        a.dds = dds_corrections(residuals[k], nb_rate_, stability_hz_ > 0 ? stability_hz_ : nb_rate_);
        log("   DDS %d err: %+lE\n", k, residuals[k] / a.detected_hz);
    }
}

bool RF_PROCESS::write_input_options()
{
    ACQ_SETTINGS& s = settings_;
    const double per_stability = stability_hz_ > 0 ? 2 * std::numbers::pi / stability_hz_ : 0;
    for (int i = 0; i < 4; ++i) {
        ADC& a = adc_[static_cast<size_t>(i)];
        if (!a.used)
            continue;
        for (int j = 0; j < 4; ++j) {
            if (j == i)
                continue;
            const double ratio = a.detected_hz / adc_[static_cast<size_t>(j)].detected_hz;
            if (a.noise_ref == j)
                noise_ratio_[static_cast<size_t>(i)][static_cast<size_t>(j)] = ratio * a.multiplier;
            if (a.stability_ref == j)
                stability_ratio_[static_cast<size_t>(i)][static_cast<size_t>(j)] = ratio;
        }
        log("       MEAS %d=%.6lf MHz CALC=%.6lf MHz DISP=%.6lf MHz", i, a.detected_hz / 1e6, a.if_hz / 1e6,
            a.dut_hz / 1e6);
        a.offset_correction = (a.detected_hz - a.if_hz) * per_stability;
    }
    auto put = [](OPTION_TEXT& option, const std::string& value) { write_option(option, value.c_str()); };
    auto fill = [&](int k, OPTION_DOUBLE& hz, OPTION_DOUBLE& dbm, OPTION_BOOL& estimated, OPTION_INT& precision) {
        const ADC* a = k >= 0 ? &adc_[static_cast<size_t>(k)] : nullptr;
        write_option(hz, a ? engine_text("%.16lG", a->dut_hz).c_str() : "");
        write_option(dbm, a ? engine_text("%.16lG", a->input_dbm).c_str() : "");
        write_option(estimated, a && a->estimated ? "True" : "False");
        write_option(precision, engine_text("%d", a ? a->digits : 3).c_str());
    };
    fill(first_input_, s.input_freq, s.input_amplitude, s.input_estimated, s.input_precision);
    fill(first_reference_, s.ref_freq, s.ref_amplitude, s.ref_estimated, s.ref_precision);
    std::string texts[8];
    if (mask_ & MEASURE_STABILITY) {
        for (int c = 0; c < stability_count_; ++c) {
            const STABILITY& st = stab_[static_cast<size_t>(c)];
            if (st.input < 0)
                break;
            const ADC& in = adc_[static_cast<size_t>(st.input)];
            const ADC& ref = adc_[static_cast<size_t>(st.reference)];
            const std::string values[8] = {engine_text("%.1lf", in.input_dbm), engine_text("%.1lf", ref.input_dbm),
                                           engine_text("%.16G", in.dut_hz), engine_text("%.16G", ref.dut_hz),
                                           engine_text("%d", in.digits), engine_text("%d", ref.digits),
                                           engine_text("%d", in.estimated ? 1 : 0), engine_text("%d", ref.estimated ? 1 : 0)};
            for (int t = 0; t < 8; ++t)
                texts[t] += (c ? ", " : "") + values[t];
        }
    }
    put(s.multichannel_input_dbm, texts[0]);
    put(s.multichannel_ref_dbm, texts[1]);
    put(s.multichannel_input_hz, texts[2]);
    put(s.multichannel_ref_hz, texts[3]);
    put(s.multichannel_input_precision, texts[4]);
    put(s.multichannel_ref_precision, texts[5]);
    put(s.multichannel_input_estimation, texts[6]);
    put(s.multichannel_ref_estimation, texts[7]);
    if (converter_ != 0 && first_input_ >= 0 && (all_refs_ & (1u << first_input_))) {
        fail("Channel %d cannot be used as both a DUT and reference input when external mixing is enabled",
             JACK_OF_ADC[static_cast<size_t>(first_input_)]);
        return false;
    }
    for (int c = 0; c < stability_count_; ++c) {
        STABILITY& st = stab_[static_cast<size_t>(c)];
        if (st.input >= 0) {
            const ADC& in = adc_[static_cast<size_t>(st.input)];
            st.scale = in.multiplier / (2 * std::numbers::pi * in.dut_hz);
        }
    }
    return true;
}

bool RF_PROCESS::start_workers()
{
    if (ring_pages_.joinable())
        ring_pages_.join();
    start_us_ = host_.elapsed_us();
    host_.update_acquisition_parameters();
    if (mask_ & (MEASURE_PM | MEASURE_AM)) {
        auto setup = [&](const char* name, bool wideband) {
            WORKER_SETUP w;
            w.name = name;
            w.wideband = wideband;
            w.pm_measured = (mask_ & MEASURE_PM) != 0;
            w.am_measured = (mask_ & MEASURE_AM) != 0;
            w.pm_ring = wideband ? &wb_pm_ring_ : &nb_pm_ring_;
            w.am_ring = wideband ? &wb_am_ring_ : &nb_am_ring_;
            for (auto& segment : wideband ? wb_pm_ : nb_pm_)
                w.pm_chain.push_back(segment.get());
            for (auto& segment : wideband ? wb_am_ : nb_am_)
                w.am_chain.push_back(segment.get());
            if (pacing_.before_block)
                w.before_block = [this, wideband](const std::function<bool()>& stopping) {
                    pacing_.before_block(wideband, stopping);
                };
            w.publish = [this] {
                publish_floors();
                publish_spurs();
            };
            return w;
        };
        nb_worker_ = std::make_unique<FFT_WORKER>(host_, setup("NB FFT thread", false));
        if (!nb_worker_->start()) {
            fail("Out of memory");
            return false;
        }
        wb_worker_ = std::make_unique<FFT_WORKER>(host_, setup("WB FFT thread", true));
        if (!wb_worker_->start()) {
            fail("Out of memory");
            return false;
        }
    }
    run_state_ = RUN_PREPARING;
    thresholds_ = (mask_ & MEASURE_STABILITY) ? MONITOR_THRESHOLDS::of_enbw(stability_hz_ * 0.25) : MONITOR_THRESHOLDS{};
    monitor_ = std::make_unique<FREQUENCY_MONITOR>(nb_rate_, adc_clock_hz_, thresholds_,
                                                   (mask_ & MEASURE_STABILITY) != 0, warnings_are_errors_, clocks_.random);
    return true;
}
