// FILTER_STAGE: one segment of a noise spectrum. It low-pass filters and decimates its input for
// the next stage, high-pass filters and windows the decimated samples into an FFT frame, and per
// full frame transforms both channels, averages their cross spectrum and writes levels in dB into
// the host's noise record. Spectrum stages show each channel's own power spectrum instead.
#pragma once

#include "nordane/engine/engine_host.h"

#include <memory>
#include <string>
#include <vector>

struct DSP_FID;
struct DSP_FID_INSTANCE;
struct DSP_FFT_PLAN;

inline constexpr int STAGE_CHANNELS = 2;
inline constexpr int STAGE_KIND_SPECTRUM = 2;
inline constexpr int FILTER_TEXT_MAX = 255;
inline constexpr int QUADRATURE_SUBBANDS = 4;

struct STAGE_SPEC {
    std::string name;          // how a refusal names the stage: its table row
    int index = 0;
    int kind = 0;              // 0 PM or AM (cross spectrum), STAGE_KIND_SPECTRUM
    double input_rate = 0;     // Hz
    int decimation = 1;
    int fft_length = 0;        // 0 or less: the stage only filters and decimates
    int overlap = 0;           // samples kept from one frame for the next
    bool attenuate_spurs = false;
    int window_code = 0;
    double f_lo = 0, f_hi = 0; // the offsets shown, Hz
    std::string lpf, hpf;      // filter texts; empty or "None" for none; a percent corner is
                               // put in hertz, and the text must then fit FILTER_TEXT_MAX
};

class FILTER_STAGE {
public:
    // Reports through the host why construction failed; ask is_ready afterwards.
    FILTER_STAGE(NOISE_HOST& host, const STAGE_SPEC& spec);
    ~FILTER_STAGE();
    FILTER_STAGE(const FILTER_STAGE&) = delete;
    FILTER_STAGE& operator=(const FILTER_STAGE&) = delete;

    bool is_ready() const { return ready; }

    // One sample per channel (b: the imaginary parts, spectrum stages only). True when a
    // decimated sample was produced: the next stage then takes decimated_a/b.
    bool input(const double* a, const double* b);
    bool frame_full() const { return full; }
    const double* decimated_a() const { return dec_a; }
    const double* decimated_b() const { return dec_b; }

    // Per full frame, in this order.
    void transform(const double* offsets);
    void accumulate();
    void raw_pn_records();
    void raw_spectrum_records();
    void result_db(double* result, double* floor);
    void report_count();
    void mark_updated();
    void reload_overlap();

    int index() const { return spec.index; }
    int bins() const { return n; }
    int first_visible() const { return first_bin; }
    int last_visible() const { return last_bin; }
    double bin_offset(int bin) const { return offsets[bin]; }
    double output_rate() const { return out_rate; }
    double bin_width() const { return width; }
    double neqbw_db() const { return neqbw; }
    double level_offset() const { return level_off; }
    int average_count() const { return averages; }
    const double* power(int channel) const { return pow[channel].data(); }
    const double* spectrum_db(int channel) const { return db[channel].data(); }
    const std::string& lpf_text() const { return spec.lpf; }
    const std::string& hpf_text() const { return spec.hpf; }

private:
    struct FID_DELETER {
        void operator()(DSP_FID* filter) const;
        void operator()(DSP_FID_INSTANCE* instance) const;
    };
    using FID = std::unique_ptr<DSP_FID, FID_DELETER>;
    using INSTANCE = std::unique_ptr<DSP_FID_INSTANCE, FID_DELETER>;

    bool build();
    bool design(std::string& text, double rate, const char* name, FID& filter, INSTANCE (&a)[STAGE_CHANNELS],
                INSTANCE (&b)[STAGE_CHANNELS]);
    bool place_bins();
    bool published() const { return n > 0 && transforms > 0; }
    double* complex_in(int c) { return in[c].data(); }

    NOISE_HOST& host;
    STAGE_SPEC spec;
    bool ready = false;
    int n = 0;
    int m = 0;
    double out_rate = 0, width = 0;
    double neqbw = 0, coherent_gain = 0, level_off = 0;
    int first_bin = 0, last_bin = -1;

    FID lpf, hpf;
    INSTANCE lpf_a[STAGE_CHANNELS], lpf_b[STAGE_CHANNELS], hpf_a[STAGE_CHANNELS], hpf_b[STAGE_CHANNELS];
    int counter = 0;
    double dec_a[STAGE_CHANNELS] = {}, dec_b[STAGE_CHANNELS] = {};

    std::vector<double> window;
    std::vector<double> in[STAGE_CHANNELS], out[STAGE_CHANNELS];   // n complex values each
    DSP_FFT_PLAN* plans[STAGE_CHANNELS] = {};
    std::vector<double> hist_a[STAGE_CHANNELS], hist_b[STAGE_CHANNELS];
    int hist_pos = 0;
    int fill = 0;
    bool full = false;

    std::vector<double> pow[STAGE_CHANNELS], db[STAGE_CHANNELS];
    std::vector<double> sum;             // n complex values
    std::vector<double> avg_re, avg_im;
    std::vector<double> offsets;
    std::vector<int> suppressed;
    double sub_mean[QUADRATURE_SUBBANDS] = {}, sub_dev[QUADRATURE_SUBBANDS] = {};
    int sub_count[QUADRATURE_SUBBANDS] = {};
    int transforms = 0, averages = 0;
};
