// The measurement engine of one Calvaro run. Construction checks the channel set-up, searches
// the inputs, plans the ADC clock and builds the filters, segments and FFT workers; the
// acquisition thread then feeds it every data packet, calls its monitor after each transfer and
// finally asks it to finish the run: a completed run's workers first take what their rings still
// hold, and the floors and spurs are published from all they made. Everything it produces reaches
// the host through ENGINE_HOST.
#pragma once

#include "calvaro/engine/engine_host.h"
#include "calvaro/engine/fft_segment.h"
#include "calvaro/engine/fft_worker.h"
#include "calvaro/engine/phase_tracker.h"
#include "calvaro/engine/run_monitor.h"
#include "calvaro/engine/sample_ring.h"
#include "calvaro/engine/segment_table.h"
#include "calvaro/engine/spur_table.h"
#include "calvaro/engine/stability_chain.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class ACQ_SETTINGS;
class CV_IO_CONTEXT;
struct DSP_FIR;
struct DSP_FIR_INSTANCE;

// The engine's clocks and random source: the system's microseconds and milliseconds (those of
// platform/sys/clocks.h unless replaced) and the runtime's random value, 0..32767.
struct ENGINE_CLOCKS {
    std::function<int64_t()> system_us;
    std::function<int64_t()> system_ms;
    std::function<int()> random;
};

// How the intake meets a full ring. A real unit's FIFO fills on while the host is late, so a ring
// the workers have not emptied in time ends the run with an overrun; a unit whose stream waits for
// its reader (a simulated one) lets the intake wait for the workers to make room, so that how fast
// the machine is decides nothing. Unset, the device layer's back-end decides. Tests may hold a
// worker before it takes a block (`wideband`: the wideband worker; `stopping`: whether it is
// asked to end, to stop or to finish).
struct ENGINE_PACING {
    std::optional<bool> intake_waits;
    std::function<void(bool wideband, const std::function<bool()>& stopping)> before_block;
};

// Where the engine finds its segment table: the common-documents folder.
struct ENGINE_FILES {
    std::string documents;   // ends in '/'
};

inline constexpr const char* CURRENT_SEGMENT_TABLE = "Segment tables/CURRENT_77300A_PN.TXT";

// The measurement mask's bits.
inline constexpr unsigned MEASURE_PM = 0x1c;
inline constexpr unsigned MEASURE_AM = 0xe0;
inline constexpr unsigned MEASURE_STABILITY = 0x80000000u;

// Run states of the engine.
enum { RUN_PREPARING = 0, RUN_AWAITING_GATE = 1, RUN_ACQUIRING = 2 };

class RF_PROCESS {
public:
    RF_PROCESS(ENGINE_HOST& host, ACQ_SETTINGS& settings, uint32_t flags, CV_IO_CONTEXT& io, ENGINE_CLOCKS clocks,
               ENGINE_FILES files, ENGINE_PACING pacing = {});
    ~RF_PROCESS();
    RF_PROCESS(const RF_PROCESS&) = delete;
    RF_PROCESS& operator=(const RF_PROCESS&) = delete;

    bool is_ready() const { return active_; }
    bool update_elapsed();
    bool process_nb_samples(const uint8_t* payload, int n);
    bool process_wb_samples(const uint8_t* payload, int n);
    void invalidate_phases();
    bool monitor();
    // Ends the run; `completed`: the run's duration was reached. `note`: what the simulated unit
    // said of its stream, which a run that completed keeps on its last status line beside its
    // completion, and a failed one only logs, its failure staying last.
    bool finish(bool completed, const std::string& note = {});
    void shutdown();
    bool channel_dithered(int adc) const;
    bool channel_dither_gated(int adc) const;
    bool wideband_enabled() const { return !wb_pm_.empty() || !wb_am_.empty(); }

    int errors = 0;
    int timeouts = 0;
    // Failures of the run (it acquired nothing): finish ends it as failed.
    int failures = 0;

    // For tests and the thread's statistics.
    int run_state() const { return run_state_; }
    int64_t narrowband_samples() const { return nb_samples_; }
    double adc_clock_hz() const { return adc_clock_hz_; }
    double narrowband_hz() const { return nb_rate_; }
    double lo2_hz() const { return monitor_ ? monitor_->lo2_hz() : 0; }

private:
    struct ADC {
        bool used = false, enabled = false, found = false, not_found = true, estimated = false;
        int mode = 0, zone = 1, band = 0, digits = 3;
        int stability_ref = -1, noise_ref = -1, splitter = 0;
        double value_hz = 0;   // rounding step or specified frequency
        double detected_hz = 0, if_hz = 0, dut_hz = 0, offset_hz = 0, multiplier = 1;
        double detected_dbfs = 0, input_dbm = 0, attenuation_db = 0;
        double rotation = 0, rotation_step = 0;
        double last_wb_power = 0, last_nb_power = 0, power_sum = 0;
        int power_count = 0;
        double am_normalisation = 0;
        PHASE_TRACK nb, wb;
        DDS_CORRECTIONS dds;
        double offset_correction = 0;   // per stability sample
        double i = 0, q = 0;            // the latest filtered (and rotated) narrowband sample
        DSP_FIR_INSTANCE* fir_i = nullptr;
        DSP_FIR_INSTANCE* fir_q = nullptr;
    };
    struct STABILITY {
        int input = -1, reference = -1;
        double previous_input = PHASE_NOT_VALID, previous_reference = PHASE_NOT_VALID;
        double input_phase = 0, reference_phase = 0;
        int64_t outputs = 0;
        double scale = 0;
    };

    bool construct();
    bool read_channels();
    bool search_and_plan();
    // The frequency at a DUT jack of a DUT frequency, through the external converter.
    double jack_frequency(double dut_hz) const;
    bool convert_frequencies();
    bool write_input_options();
    bool load_segment_table();
    bool build_segments();
    void free_segments();
    bool build_stability_chain();
    void set_dither();
    void apply_dds_tuning();
    bool start_workers();
    // Has the workers take what their rings still hold and end, unless the run is asked to stop
    // meanwhile; then publishes the floors and spurs from all they made.
    void drain_workers();
    void publish_floors();
    void publish_spurs();
    void publish_spur_kind(bool am, SPUR_RECORD& record, int capacity, int n);
    void gated_dither();
    void check_frequencies();
    void check_amplitudes();
    // A failure or a warning; only logged once the unit has left the bus, which the run reports.
    void report(bool as_error, const std::string& text);
    int random_value() const { return clocks_.random(); }
    double stability_phase(STABILITY& s, bool reference, double i, double q);
    // Whether the ring has room for n entries, waited for while its worker runs when the intake
    // waits. A wait ends too once the run is asked to stop or the unit's stream has ended: the
    // intake then drops what it is given until the run ends (`intake_ending_`), and a full ring
    // is no overrun.
    bool room(SAMPLE_RING& ring, const FFT_WORKER* worker, int n);
    void fail(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void log(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

    ENGINE_HOST& host_;
    ACQ_SETTINGS& settings_;
    CV_IO_CONTEXT& io_;
    ENGINE_CLOCKS clocks_;
    ENGINE_FILES files_;
    ENGINE_PACING pacing_;
    bool intake_waits_ = false;
    bool intake_ending_ = false;
    uint32_t flags_;
    bool debug_mode_ = false, development_ = false, warnings_are_errors_ = false;
    bool active_ = false;

    unsigned mask_ = 0;
    int stability_count_ = 0;
    bool cancel_drift_ = false;
    double spur_threshold_ = 6.0;
    int window_code_ = 4;
    int dither_level_ = 1;
    int estimator_ = 0;
    bool overlapped_ = false;
    double overlap_ = 0;
    bool attenuate_spurs_ = true;
    int output_decimation_ = 2, extra_decimation_ = 1, decimation_ = 460, rate_index_ = 6, role_ = 1;
    int converter_ = 0;
    double ext_lo_hz_ = 0, ext_n_ = 1;

    std::array<int, 2> fft_minuend_{-1, -1}, fft_subtrahend_{-1, -1};
    std::array<STABILITY, STABILITY_CHANNELS> stab_{};
    std::array<ADC, 4> adc_{};
    unsigned stability_refs_ = 0, noise_refs_ = 0, all_refs_ = 0, primary_refs_ = 0;
    int first_input_ = -1, first_reference_ = -1;

    bool manual_clock_ = false;
    double adc_clock_hz_ = 0, nb_rate_ = 0, wb_rate_ = 0;
    double stability_hz_ = 0;
    std::array<std::array<double, 4>, 4> noise_ratio_{}, stability_ratio_{};
    bool wideband_allowed_ = true;

    // Rings first, as the engine's one large allocation holds them.
    SAMPLE_RING nb_pm_ring_, nb_am_ring_, wb_pm_ring_, wb_am_ring_;
    // Brings the rings' pages into memory while the unit is searched and set up; joined before
    // the workers start.
    std::jthread ring_pages_;
    SEGMENT_TABLE table_;
    std::vector<std::unique_ptr<SEGMENT>> nb_pm_, nb_am_, wb_pm_, wb_am_;
    std::array<SPUR_TABLE, 4> spurs_{};   // PM, AM, PM quadrature, AM quadrature
    std::vector<double> composite_[6];    // offsets, AM, PM, AM quadrature, PM quadrature, normalisation
    std::vector<double> residual_scratch_;
    std::atomic<int64_t> last_floors_us_{-1}, last_spurs_us_{-1};
    std::array<double, WIDEBAND_COMPENSATION_SIZE> wb_compensation_{};
    DSP_FIR* compensation_ = nullptr;
    std::unique_ptr<FFT_WORKER> nb_worker_, wb_worker_;

    COMB combs_[STABILITY_CHANNELS];
    VAR vars_[STABILITY_CHANNELS];
    MONITOR_THRESHOLDS thresholds_{};
    std::unique_ptr<FREQUENCY_MONITOR> monitor_;

    int run_state_ = RUN_PREPARING;
    int64_t start_us_ = 0, elapsed_us_ = 0, acquisition_start_us_ = 0;
    int64_t nb_samples_ = 0, drift_samples_ = 0;
    int64_t next_dither_ms_ = 0;
    int64_t last_drift_us_ = 0, last_amplitude_us_ = 0, last_warning_us_ = 0, last_drift_report_us_ = 0;
    int amplitude_index_ = 0;
    bool wb_am_restart_ = true;
};
