// The samples the instrument's FPGA delivers. Each ADC digitises its input at the ADC clock
// (through the input's band filter and attenuator); a 32-bit DDS accumulator mixes it down and
// the decimators (CIC, 5 stages, delay 1) deliver I/Q at the ADC clock / 460 (narrowband) and
// / 46 (wideband). A source's level is the one its ADC sees with the input's attenuator at the
// default 10 dB, the setting the unit powers up with; another setting moves it by the
// difference. The model computes the decimated samples directly: every spectral line of an
// input (carrier, PM and AM sidebands) at its offset from the exact DDS frequency, scaled by the
// decimator's gain there and sampled at the stream's rate (so a line past the stream's Nyquist
// frequency folds, attenuated); white phase and amplitude noise leave each decimator shaped by
// it. Each ADC adds noise of its own (sim/usb/adc_noise.h), 16 bits with thermal noise 77.7 dB
// below a full-scale sine unless the settings say otherwise, shaped by the decimator too. Raw
// captures are the inputs themselves at the ADC clock, with the ADCs' noise.
//
// Time: every source is a pure function of the ADC clock's ticks since the model began. The
// signal time (seconds) advances with every sample delivered and every raw capture; a stream
// start or a raw capture brings it up to the bus's time when it lags behind.
#pragma once

#include "cic_droop.h"
#include "normal_noise.h"
#include "sim/usb/adc_noise.h"

#include <array>
#include <complex>
#include <cstdint>
#include <vector>

namespace usbsim {

inline constexpr double NO_NOISE = -999;   // a white PM or AM level that means none
inline constexpr double DEFAULT_ATTENUATION_DB = 10;
// The ADCs' own noise: 16-bit converters with a thermal SNR of 77.7 dB, about -77.7 dBFS in all.
inline const double CALVARO_ADC_NOISE_DBFS = adc_noise_dbfs(16, 77.7);

// A signal at the inputs: a carrier with a phase-modulation tone, an amplitude-modulation tone
// and white phase and amplitude noise.
struct MODEL_SOURCE {
    double hz = 10e6;
    double dbfs = -6;            // at the ADC with its attenuator at the default 10 dB
    double pm_hz = 0;            // PM tone: frequency and peak deviation (rad)
    double pm_rad = 0;
    double am_hz = 0;            // AM tone: the amplitude is scaled by 1 + depth x sin(2 pi f t)
    double am_depth = 0;
    double wpm_dbc = NO_NOISE;   // white PM, L in dBc/Hz: sigma^2 = 10^(L/10) x f_s rad^2 per sample
                                 // of a stream before the droop shapes it (L at low offsets)
    double wam_dbc = NO_NOISE;   // white AM, dBc/Hz, in the same way on the amplitude's relative change
};

// From `at_s` seconds of signal time on, a source has a new carrier frequency and level (the
// phase stays continuous).
struct MODEL_STEP {
    double at_s = 0;
    int source = 0;
    double hz = 10e6;
    double dbfs = -6;
};

struct SIGNAL_SETTINGS {
    std::array<MODEL_SOURCE, 4> sources{};
    std::array<int, 4> jack_source = {0, 1, 2, 3};   // the source each ADC (jack 1..4) sees
    std::vector<MODEL_STEP> steps;
    double clock_ppm = 0;   // the true ADC clock's offset from the programmed one
    bool droop = true;      // false: the decimators pass every offset at gain 1
    uint32_t seed = 1;      // every source's noise is its own generator, seeded from this
    double adc_noise_dbfs = CALVARO_ADC_NOISE_DBFS;   // each ADC's own noise; NO_ADC_NOISE for none
};

// What the board's requests set, per ADC.
struct FRONT_END {
    std::array<uint32_t, 4> dds{};
    std::array<double, 4> attenuation_db = {DEFAULT_ATTENUATION_DB, DEFAULT_ATTENUATION_DB, DEFAULT_ATTENUATION_DB,
                                            DEFAULT_ATTENUATION_DB};
    std::array<int, 4> band{};
    std::array<double, 4> band_low_hz = {0, 50.5e6, 97.5e6, 149.4e6};
    std::array<double, 4> band_high_hz = {51e6, 110e6, 149.5e6, 205e6};
};

// A carrier outside its input's selected band reaches the ADC this much weaker.
inline constexpr double BAND_STOP_DB = 60;

class IQ_SYNTH {
public:
    static constexpr int NB_DECIMATION = 460;
    static constexpr int WB_DECIMATION = 46;
    static constexpr double POWER_ON_CLOCK_HZ = 119.35e6;

    explicit IQ_SYNTH(SIGNAL_SETTINGS settings);

    // The synthesiser's new output (Hz): the true clock is it times (1 + ppm 1e-6).
    void set_clock(double programmed_hz);
    double clock_hz() const { return clock_hz_; }
    // A stream starts or a raw capture is taken `bus_s` seconds after the model began (by the
    // bus's clock): the signal time catches up with it.
    void catch_up(double bus_s);
    // Writes `samples` samples of eight signed 32-bit values (ADC 0..3, I then Q; full scale
    // 2^31 - 1), each one decimation later than the stream's last.
    void fill(uint8_t* payload, int samples, bool wideband);
    // Writes `samples` raw records (ADC 0..3 as signed 16-bit values, full scale 32768) at the
    // following ticks of the ADC clock.
    void capture_raw(uint8_t* records, uint32_t samples);
    // Seconds of one narrowband packet of 15 samples at the current ADC clock.
    double nb_packet_seconds() const { return 15.0 * NB_DECIMATION / clock_hz_; }
    // The signal time of the latest sample delivered or captured.
    double seconds() const;

    FRONT_END front_end;

private:
    struct SEGMENT {   // a source's carrier from a tick on
        uint64_t start;
        uint64_t phase;      // cycles x 2^64 at start
        uint64_t per_tick;   // cycles x 2^64 per ADC clock (modulo 1)
        double hz, dbfs;
    };
    struct SOURCE_STATE {
        std::vector<SEGMENT> segments;
        uint64_t pm_phase = 0, pm_per_tick = 0, am_phase = 0, am_per_tick = 0;   // at the epoch
    };
    // A source's tone phasors at one tick.
    struct TONES {
        std::complex<double> pm, am;
    };
    // The lines of PM orders n and -n together (n = 0 alone): the sum of those lines is
    // at_cos x cos(n pm) + at_sin x sin(n pm), pm the PM tone's phase; [0] alone, [1] and [2]
    // times the cosine and the sine of the AM tone's phase.
    struct ORDER {
        std::array<std::complex<double>, 3> at_cos{}, at_sin{};
    };
    // The sidebands of an ADC's signal relative to its carrier, each scaled by the decimator.
    struct LINES {
        size_t segment = SIZE_MAX;
        uint32_t dds = 0;
        uint64_t clock_generation = 0;
        double attenuation_db = 0;
        int band = -1;
        double amplitude = 0;
        bool tones = false, am = false;
        std::vector<ORDER> orders;   // 0 up
        // All the lines with the tones at their phases; the carrier's gain alone without tones.
        std::complex<double> sum(const TONES& tones) const;
    };
    struct NOISE {   // one source's white noise in one stream, seeded of its own
        NORMAL_NOISE generator;
        NOISE_HISTORY history;   // the latest unit values, shaped by the decimator
        double next() { return generator.next(); }
    };
    struct STREAM {
        int ratio = 1;
        uint64_t tick = 0;
        std::array<double, CIC_STAGES> shape{};
        std::array<NOISE, 4> noise, am_noise;
        std::array<double, 4> noise_rms{}, am_noise_rms{};   // sqrt(10^(L/10) f_s) per source, at clock_generation
        std::array<ADC_NOISE, 4> adc_noise;   // per ADC
        double adc_noise_rms = 0;              // counts
        uint64_t clock_generation = UINT64_MAX;
        std::array<LINES, 4> lines;
        // A block's values per source (noise, tones) and per ADC (clean I/Q), kept between blocks
        // so that no block clears them anew.
        static constexpr int BLOCK = 16;
        template <typename T>
        using PER_SAMPLE = std::array<std::array<T, BLOCK>, 4>;
        PER_SAMPLE<double> block_noise, block_am_noise;
        PER_SAMPLE<TONES> block_tones;
        PER_SAMPLE<std::complex<double>> block_iq;
    };
    // Re-anchors every source at a tick (phases kept) and switches to a new true clock.
    void anchor(uint64_t tick, double new_clock_hz);
    uint64_t now_tick() const;
    long double time_of(uint64_t tick) const;
    size_t segment_at(const SOURCE_STATE& s, uint64_t tick) const;
    uint64_t carrier_phase(const SOURCE_STATE& s, size_t segment, uint64_t tick) const;
    double amplitude(int adc, const SEGMENT& segment) const;
    void update_lines(STREAM& stream, int adc, size_t segment);
    void init_stream(STREAM& stream, int ratio, uint32_t stream_id);
    // A source's white noise over a block of samples; zeros at an RMS of 0.
    static void shaped_noise(const STREAM& stream, NOISE& noise, double rms, double* out, int samples);
    TONES tones(const SOURCE_STATE& source, uint64_t tick) const;
    // The I/Q of ADC k over a block of samples from a tick on, one decimation apart, before
    // rounding, with its source's noise and tones at each.
    void iq(STREAM& stream, int adc, uint64_t first, int samples, const double* noise, const double* am_noise,
            const TONES* tones, std::complex<double>* out);

    SIGNAL_SETTINGS settings_;
    double clock_hz_ = POWER_ON_CLOCK_HZ;
    uint64_t clock_generation_ = 0;
    uint64_t epoch_tick_ = 0;
    long double epoch_s_ = 0;
    std::array<SOURCE_STATE, 4> sources_;
    std::array<bool, 4> used_{};   // sources some jack carries
    STREAM narrowband_, wideband_;
    uint64_t raw_tick_ = 0;
    std::array<NOISE, 4> raw_noise_, raw_am_noise_;
    std::array<FAST_NOISE, 4> raw_adc_noise_;
};

}  // namespace usbsim
