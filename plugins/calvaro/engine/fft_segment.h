// One band of a noise spectrum: a segment takes pairs of values (FFT input 0 and 1), a block at a
// time, low-pass filters and decimates them for the next segment of its chain, and (when it has
// an FFT) high-pass filters and windows them into frames whose cross spectrum it sums. Averages
// and dB traces are made only when the results are published.
#pragma once

#include "calvaro/engine/engine_host.h"
#include "calvaro/engine/sample_ring.h"

#include <climits>
#include <memory>
#include <string>
#include <vector>

struct DSP_FID;
struct DSP_FID_INSTANCE;
struct DSP_FFT_PLAN;

// Estimators of the averaged cross spectrum X conj(Y).
enum SYX_ESTIMATOR { SYX_POWER = 0, SYX_ABS_REAL = 1, SYX_POSITIVE_REAL = 2 };

struct SEGMENT_SETUP {
    std::string name;   // how a refusal names the segment: its table row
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
// The most entries one call of SEGMENT::decimate takes.
inline constexpr int SEGMENT_BLOCK = 4096;
// The largest decimation SEGMENT::decimate counts in an int: within a block, the end of a
// decimation period lies up to SEGMENT_BLOCK - 1 entries on from where the counting starts.
inline constexpr int SEGMENT_MAX_DECIMATION = INT_MAX - (SEGMENT_BLOCK - 1);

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
// allocation that fails included), when a segment cannot be built or no bin of it above 0 Hz
// lies within its offsets (its lowest offset at or above its output's Nyquist frequency, say, or
// offsets holding 0 Hz alone).
bool build_segment_chain(ENGINE_HOST& host, const std::vector<SEGMENT_ROW>& rows, bool wideband, double rate,
                         const double* compensation, const SEGMENT_OPTIONS& options, int& stage, SEGMENT_CHAIN& chain);

class SEGMENT {
public:
    // Builds the filters, window, plans and the host's stage; ready() tells whether all worked
    // (failures, an allocation that fails included, are reported through the host). A segment
    // with an FFT no bin of which above 0 Hz lies within its offsets is refused, named, and so is
    // a filter text that cannot be designed. The overlap is kept below the points.
    SEGMENT(ENGINE_HOST& host, const SEGMENT_SETUP& setup);
    ~SEGMENT();
    SEGMENT(const SEGMENT&) = delete;
    SEGMENT& operator=(const SEGMENT&) = delete;

    bool ready() const { return ready_; }
    bool has_fft() const { return points_ > 0; }

    // The block path. Low-pass filters n entries (at most SEGMENT_BLOCK) and decimates them; out
    // points at the decimated entries (the next segment's input, valid until the next call) and
    // the count is returned.
    int decimate(const RING_ENTRY* in, int n, const RING_ENTRY*& out);
    // High-pass filters decimated entries into the frame until it is full (frame_ready()) or all
    // n are taken; returns how many it took.
    int fill(const RING_ENTRY* in, int n);

    // One value per channel; true when a decimated output was produced (see output()).
    bool input(const double* values);
    const double* output() const { return latest_; }

    bool frame_ready() const { return frame_ready_; }
    // Windows the full frame and transforms both channels.
    void transform();
    // Adds the frame's cross spectrum to the sums (once the first frames are discarded).
    void accumulate();
    // The averaged result and quadrature traces in dB, shifted to ascending offsets, into two
    // columns (either may be null).
    void result_db(double* result, double* quadrature) const;
    // The published form of the latest results, made outside the host's lock: the averaged traces
    // in dB and, for each raw column the host keeps of this kind, the latest frame's channel power
    // in dB. Nothing when no frame was averaged yet.
    void prepare_publication(bool am);
    // Under the host's lock: copies the prepared traces into the result and quadrature columns
    // given (either may be null) and into the raw columns.
    void publish(double* result, double* quadrature) const;
    void report_count(const STAGE_RECORD& record) const;
    void mark_updated(const STAGE_RECORD& record) const;
    void reload_overlap();
    void reset();

    int stage() const { return setup_.stage; }
    int frames() const { return frames_; }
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
    // The gain of the shifted bin j: the transform's 1 / points and the wideband droop correction.
    double bin_gain(int j) const;

    ENGINE_HOST& host_;
    SEGMENT_SETUP setup_;
    bool ready_ = false;
    int points_ = 0;
    int overlap_ = 0;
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
    std::vector<RING_ENTRY> decimated_;   // the low-pass output of a block, then its decimated entries
    std::vector<RING_ENTRY> frame_;       // the high-passed entries of the frame, before the window
    std::vector<double> window_;
    // Per bin, in the transform's order and unscaled: the sums of xr yr, xi yi, xr yi and xi yr.
    std::vector<double> sums_;
    std::vector<double> result_db_, quadrature_db_, raw_db_[SEGMENT_CHANNELS];
    double* raw_columns_[SEGMENT_CHANNELS] = {};
    std::vector<double> offsets_;
    int first_visible_ = 0;
    int last_visible_ = -1;
    double latest_[SEGMENT_CHANNELS] = {};
    bool frame_ready_ = false;
    bool prepared_ = false;
    int fill_ = 0;
    int phase_ = 0;
    int frames_ = 0;
    int averages_ = 0;
};
