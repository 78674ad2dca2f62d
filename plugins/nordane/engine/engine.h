// NORDANE_ENGINE: the measurement engine of one Nordane run, as the acquisition thread drives it.
//
//   NORDANE_ENGINE engine(host, settings);   // after the instrument is open
//   if (!engine.is_ready()) finish with code 8;
//   engine.start();                          // once the stream is enabled
//   per 64 KB transfer: if (!engine.begin_transfer()) end the run;
//                       engine.process_packet(counters, iq) for each good packet;
//                       if (!engine.end_transfer()) end the run;
//   engine.complete();                       // once the run's duration is reached
//   ~NORDANE_ENGINE                          // stops and joins the FFT worker first
//
// The packet path turns each packet's four complex baseband samples into compensated I/Q,
// powers, unwrapped phases, stability phase samples and the FFT ring's noise samples; which of
// these steps run follows the measurement state. With an instrument control, end_transfer runs
// the measurement state machine (state_machine.cpp), which sets the state and the per-ADC
// quantities the path uses (DDS corrections, phase scales, AM reference powers, NCO increments);
// without one they are set from outside through path().
#pragma once

#include "nordane/engine/channel_plan.h"
#include "nordane/engine/engine_host.h"
#include "nordane/engine/fft_ring.h"
#include "nordane/engine/fft_worker.h"
#include "nordane/host/input_limits.h"
#include "nordane/engine/noise_chain.h"
#include "nordane/engine/stability_path.h"

#include <cstdint>
#include <memory>
#include <string>

inline constexpr int PACKETS_PER_TRANSFER = 1024;
inline constexpr int STATE_COUNT_CROSSINGS = 2;
inline constexpr int STATE_AMPLITUDE = 6;
inline constexpr int STATE_PHASE = 10;
inline constexpr int STATE_ACQUIRING = 14;

// The instrument as the measurement state machine drives it.
class INSTRUMENT_CONTROL {
public:
    virtual ~INSTRUMENT_CONTROL() = default;
    // The level correction of an ADC's input at a frequency, dB.
    virtual double input_level_correction(int adc, double hz) = 0;
    // Sets the attenuator nearest gain_db (which receives the gain set); false when it fails.
    virtual bool set_channel_gain(int adc, double& gain_db) = 0;
    // Tunes the two local oscillators; the achieved frequencies come back.
    virtual void set_dds(double clock, double input_hz, double reference_hz, uint32_t reference_mask,
                         double& achieved_input, double& achieved_reference) = 0;
    // Whether the unit's stream has ended (the unit left the bus); never waits.
    virtual bool stream_ended() = 0;
};


struct ENGINE_SETTINGS {
    CHAIN_SETTINGS chain;          // flags, packet rate, window, overlap, spur threshold
    double adc_clock = 78.05e6;
    int instrument_decimation = 330;
    std::string fft0 = "0-1", fft1 = "2-3", stability_ch = "0-1", ref_ch = "1, 3";
    int stability_channel_count = 1;
    int bw_index = 2;
    int output_decimation = 1;
    bool cancel_cm_drift = false;
    std::string segment_table_path;   // read when a noise or spectrum kind is measured
    bool auto_input = true, auto_ref = true;
    double specified_input = 0, specified_reference = 0;   // Hz, with auto off
    bool warnings_as_errors = false;
    bool input_splitter = true;
    INPUT_LIMITS limits;
    // A unit whose stream waits for its reader (a simulated one): a full ring waits for the
    // worker, until the run is asked to stop or the unit's stream ends. A real unit's FIFO fills
    // on meanwhile, so there a full ring ends the run.
    bool ring_waits = false;
    // Tests: called before the FFT worker takes each buffer, with whether it is asked to end.
    FFT_WORKER::HOLD before_buffer;
};

// What the state machine measures and the packet path uses, per ADC.
struct PATH_STATE {
    int state = 0;
    double dds_correction[ADC_COUNT] = {};   // radians per packet
    double phase_scale[ADC_COUNT] = {1.0, 1.0, 1.0, 1.0};
    double am_reference_power[ADC_COUNT] = {1.0, 1.0, 1.0, 1.0};
    double nco_increment[ADC_COUNT] = {};
    double dds_correction_input = 0, dds_correction_reference = 0;   // radians per stability output
    double seconds_per_radian = 0;
    double spectrum_offsets_db[2] = {};
};

class NORDANE_ENGINE {
public:
    // control: the instrument the state machine drives; without it the state is set from outside.
    NORDANE_ENGINE(NOISE_HOST& host, const ENGINE_SETTINGS& settings, INSTRUMENT_CONTROL* control = nullptr);
    ~NORDANE_ENGINE();
    NORDANE_ENGINE(const NORDANE_ENGINE&) = delete;
    NORDANE_ENGINE& operator=(const NORDANE_ENGINE&) = delete;

    bool is_ready() const { return ready; }
    bool start();
    bool begin_transfer();
    // counters: the packet's four zero-crossing counters; iq: its four (I, Q) pairs.
    void process_packet(const uint32_t* counters, const int32_t* iq);
    // Runs the measurement state machine, then hands a filled ring buffer to the worker.
    bool end_transfer();
    // The run completed: the worker takes every buffer still in the ring and ends, and the floors
    // and spurs are published from all it made. A stop of the run meanwhile ends the worker at
    // once, dropping what is left.
    void complete();

    PATH_STATE& path() { return state; }
    const CHANNEL_PLAN& channels() const { return plan; }
    NOISE_CHAIN* noise() { return chain.get(); }
    const STABILITY_DECIMATORS* decimators() const { return stability.get(); }
    const DSP_FIR* cic_compensator() const { return cic.get(); }
    int error_count() const { return errors; }
    int failure_count() const { return failures; }
    // The run's statistics: packets and microseconds since the state machine last started
    // looking for the inputs, and the elapsed time at that start.
    int64_t packet_count() const { return packets; }
    int64_t elapsed() const { return elapsed_us; }
    int64_t statistics_start() const { return statistics_start_us; }

    // Per-ADC readings of the packet path (for the state machine and tests).
    int64_t zero_crossings(int adc) const { return crossing_total[adc]; }
    int64_t crossing_packets(int adc) const { return crossing_count[adc]; }
    double accumulated_phase(int adc) const { return phase[adc]; }
    double mean_power(int adc) const { return power_count[adc] ? power_sum[adc] / power_count[adc] : 0.0; }
    void restart_phases();
    void restart_crossings();

private:
    struct FIR_DELETER {
        void operator()(DSP_FIR* fir) const;
        void operator()(DSP_FIR_INSTANCE* instance) const;
    };
    bool build();
    bool run_state_machine();
    void supervise_drift();
    void supervise_amplitude();
    void step();
    void enter(int next);
    bool waited(int64_t us) const { return elapsed_us - state_timer >= us; }
    void fail(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void status(const char* text);
    void write_option(const char* name, double value);
    void tune_dds();
    void clear_powers();
    bool design_cic_compensator();
    void consume(const double* buffer);
    static double unwrap(double phase, double& last);

    NOISE_HOST& host;
    ENGINE_SETTINGS settings;
    PATH_STATE state;
    CHANNEL_PLAN plan;
    bool ready = false;
    int errors = 0;
    int failures = 0;
    INSTRUMENT_CONTROL* control = nullptr;
    int64_t state_timer = 0, fine_snapshot = 0, amplitude_check = 0, drift_check = 0, drift_snapshot = 0;
    double channel_gain[ADC_COUNT] = {-7.0, -7.0, -7.0, -7.0};
    double measured[ADC_COUNT] = {};
    double raw_amplitude[ADC_COUNT] = {}, amplitude[ADC_COUNT] = {}, reference_amplitude[ADC_COUNT] = {};
    double previous_phase[ADC_COUNT] = {};
    bool level_low = false, level_retried = false;
    double input_hz = 0, reference_hz = 0, clock_estimate = 0, ratio = 1.0;
    double drift_tolerance = 5000.0, half_drift_tolerance = 2500.0, retune_goal = 5000.0;
    double common_mode_offset = 0;
    int retunes = 0;
    uint32_t flags = 0;

    std::unique_ptr<DSP_FIR, FIR_DELETER> cic;
    std::unique_ptr<DSP_FIR_INSTANCE, FIR_DELETER> cic_i[ADC_COUNT], cic_q[ADC_COUNT];
    std::unique_ptr<STABILITY_DECIMATORS> stability;
    std::unique_ptr<NOISE_CHAIN> chain;
    std::unique_ptr<FFT_RING> ring;
    std::unique_ptr<FFT_WORKER> worker;
    size_t pm_at = 0, am_at = 0, spectrum_at = 0, offsets_at = 0;
    bool pm_on = false, am_on = false, spectrum_on = false;
    // A wait for a free buffer ended because the run ends: what the stream brings goes nowhere.
    bool run_ending = false;

    int pending = -1;
    double* pm_write = nullptr;
    double* am_write = nullptr;
    double* spectrum_write = nullptr;

    int64_t start_us = 0, elapsed_us = 0, packets = 0, statistics_start_us = 0;
    uint32_t last_counter[ADC_COUNT] = {};
    int64_t crossing_total[ADC_COUNT] = {-1, -1, -1, -1};
    int64_t crossing_count[ADC_COUNT] = {};
    double power_sum[ADC_COUNT] = {}, last_power[ADC_COUNT] = {};
    int64_t power_count[ADC_COUNT] = {};
    double nco_phase[ADC_COUNT] = {};
    double last_phase[ADC_COUNT] = {};
    double phase[ADC_COUNT] = {};
    double stability_last[MAX_STABILITY_CHANNELS][2] = {};
    double stability_phase[MAX_STABILITY_CHANNELS][2] = {};
    int64_t stability_outputs[MAX_STABILITY_CHANNELS] = {};
};
