// One band of a noise spectrum: a segment takes a pair of values (FFT input 0 and 1) per
// sample, low-pass filters and decimates them for the next segment of its chain, and (when it
// has an FFT) high-pass filters and windows them into frames whose cross spectrum it averages
// and publishes as a result and a quadrature trace in dB.
#pragma once

#include "calvaro/engine/engine_host.h"

#include <memory>
#include <string>
#include <vector>

struct DSP_FID;
struct DSP_FID_INSTANCE;
struct DSP_FFT_PLAN;

// Estimators of the averaged cross spectrum X conj(Y).
enum SYX_ESTIMATOR { SYX_POWER = 0, SYX_ABS_REAL = 1, SYX_POSITIVE_REAL = 2 };

struct SEGMENT_SETUP {
    int stage = -1;
    double input_hz = 0;
    int decimation = 1;
    int points = 0;          // 0 or less: decimation only
    int overlap = 0;         // points kept from one frame to the next, at most points - 1
    int estimator = SYX_POWER;
    int window_code = 4;
    double lowest_hz = 0;
    double highest_hz = 0;
    std::string lowpass;     // empty for none; a corner in '%' is resolved here
    std::string highpass;
    const double* compensation = nullptr;   // the wideband droop table (512 gains), or null
};

inline constexpr int WIDEBAND_COMPENSATION_SIZE = 512;
inline constexpr int SEGMENT_CHANNELS = 2;

class SEGMENT;
struct SEGMENT_ROW;
using SEGMENT_CHAIN = std::vector<std::unique_ptr<SEGMENT>>;

// What every segment of a run shares.
struct SEGMENT_OPTIONS {
    double overlap_fraction = 0;   // of the points, with "Overlapped" on; 0 when off
    int estimator = SYX_POWER;
    int window_code = 4;
};

// Appends one segment per table row to chain, with stages counted on from stage; each row's input
// is the decimated output of the row before, the first row's the rate given. The compensation
// table (or null) goes to the first row's segment. False, reported through the host (an
// allocation that fails included), when a segment cannot be built.
bool build_segment_chain(ENGINE_HOST& host, const std::vector<SEGMENT_ROW>& rows, bool wideband, double rate,
                         const double* compensation, const SEGMENT_OPTIONS& options, int& stage, SEGMENT_CHAIN& chain);

class SEGMENT {
public:
    // Builds the filters, window, plans and the host's stage; ready() tells whether all worked
    // (failures, an allocation that fails included, are reported through the host). The overlap
    // is kept below the points.
    SEGMENT(ENGINE_HOST& host, const SEGMENT_SETUP& setup);
    ~SEGMENT();
    SEGMENT(const SEGMENT&) = delete;
    SEGMENT& operator=(const SEGMENT&) = delete;

    bool ready() const { return ready_; }
    bool has_fft() const { return points_ > 0; }
    // One value per channel; true when a decimated output was produced (see output()).
    bool input(const double* values);
    const double* output() const { return decimated_; }
    bool frame_ready() const { return frame_ready_; }
    void transform();
    void accumulate();
    // The averaged result and quadrature traces into two host columns (either may be null).
    void result_db(double* result, double* quadrature) const;
    void raw_records(bool am) const;
    void report_count(const STAGE_RECORD& record) const;
    void mark_updated(const STAGE_RECORD& record) const;
    void reload_overlap();
    void reset();

    int stage() const { return setup_.stage; }
    int averages() const { return averages_; }
    double normalisation_db() const { return normalisation_db_; }
    double noise_bandwidth_db() const { return noise_bandwidth_db_; }
    double bin_width() const { return bin_width_; }
    double output_hz() const { return output_hz_; }
    int first_visible() const { return first_visible_; }
    int last_visible() const { return last_visible_; }
    const std::vector<double>& offsets() const { return offsets_; }

private:
    struct COMPLEX_BLOCK {
        void operator()(double (*p)[2]) const;
    };
    using COMPLEX_ARRAY = std::unique_ptr<double[][2], COMPLEX_BLOCK>;

    bool build();
    void report_out_of_memory() const;
    bool make_filter(const std::string& text, double rate, double output_rate, const char* what, DSP_FID** filter,
                     DSP_FID_INSTANCE** instances);

    ENGINE_HOST& host_;
    SEGMENT_SETUP setup_;
    bool ready_ = false;
    int points_ = 0;
    double output_hz_ = 0;
    double bin_width_ = 0;
    double noise_bandwidth_db_ = 0;
    double normalisation_db_ = 0;
    DSP_FID* lowpass_ = nullptr;
    DSP_FID* highpass_ = nullptr;
    DSP_FID_INSTANCE* lowpass_instance_[SEGMENT_CHANNELS] = {};
    DSP_FID_INSTANCE* highpass_instance_[SEGMENT_CHANNELS] = {};
    DSP_FFT_PLAN* plan_[SEGMENT_CHANNELS] = {};
    COMPLEX_ARRAY in_[SEGMENT_CHANNELS];
    COMPLEX_ARRAY out_[SEGMENT_CHANNELS];
    std::vector<double> power_[SEGMENT_CHANNELS];
    std::vector<double> history_[SEGMENT_CHANNELS];
    std::vector<double> window_;
    std::vector<double> sum_re_, sum_im_, mean_re_, mean_im_;
    std::vector<double> offsets_;
    int first_visible_ = 0;
    int last_visible_ = -1;
    double decimated_[SEGMENT_CHANNELS] = {};
    bool frame_ready_ = false;
    int fill_ = 0;
    int overlap_write_ = 0;
    int phase_ = 0;
    int frames_ = 0;
    int averages_ = 0;
};
