// NORDANE_ENGINE: the measurement engine of one Nordane run, as the acquisition thread drives it.
//
//   NORDANE_ENGINE engine(host, settings);   // after the instrument is open
//   if (!engine.is_ready()) finish with code 8;
//   engine.start();                          // once the stream is enabled
//   per 64 KB transfer: if (!engine.begin_transfer()) end the run;
//                       engine.process_packet(counters, iq) for each good packet;
//                       if (!engine.end_transfer()) end the run;
//   ~NORDANE_ENGINE                          // stops and joins the FFT worker first
//
// The packet path turns each packet's four complex baseband samples into compensated I/Q,
// powers, unwrapped phases, stability phase samples and the FFT ring's noise samples; which of
// these steps run follows the measurement state. The state and the per-ADC quantities it
// measures (DDS corrections, phase scales, the AM reference powers, the NCO increments) are set
// by the measurement state machine through path().
#pragma once

#include "nordane/channel_plan.h"
#include "nordane/engine_host.h"
#include "nordane/fft_ring.h"
#include "nordane/fft_worker.h"
#include "nordane/noise_chain.h"
#include "nordane/stability_path.h"

#include <cstdint>
#include <memory>
#include <string>

inline constexpr int PACKETS_PER_TRANSFER = 1024;
inline constexpr int STATE_COUNT_CROSSINGS = 2;
inline constexpr int STATE_AMPLITUDE = 6;
inline constexpr int STATE_PHASE = 10;
inline constexpr int STATE_ACQUIRING = 14;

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
    NORDANE_ENGINE(NOISE_HOST& host, const ENGINE_SETTINGS& settings);
    ~NORDANE_ENGINE();
    NORDANE_ENGINE(const NORDANE_ENGINE&) = delete;
    NORDANE_ENGINE& operator=(const NORDANE_ENGINE&) = delete;

    bool is_ready() const { return ready; }
    bool start();
    bool begin_transfer();
    // counters: the packet's four zero-crossing counters; iq: its four (I, Q) pairs.
    void process_packet(const uint32_t* counters, const int32_t* iq);
    bool end_transfer();

    PATH_STATE& path() { return state; }
    const CHANNEL_PLAN& channels() const { return plan; }
    NOISE_CHAIN* noise() { return chain.get(); }
    const STABILITY_DECIMATORS* decimators() const { return stability.get(); }
    const DSP_FIR* cic_compensator() const { return cic.get(); }
    int error_count() const { return errors; }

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
    bool design_cic_compensator();
    void consume(const double* buffer);
    static double unwrap(double phase, double& last);

    NOISE_HOST& host;
    ENGINE_SETTINGS settings;
    PATH_STATE state;
    CHANNEL_PLAN plan;
    bool ready = false;
    int errors = 0;
    uint32_t flags = 0;

    std::unique_ptr<DSP_FIR, FIR_DELETER> cic;
    std::unique_ptr<DSP_FIR_INSTANCE, FIR_DELETER> cic_i[ADC_COUNT], cic_q[ADC_COUNT];
    std::unique_ptr<STABILITY_DECIMATORS> stability;
    std::unique_ptr<NOISE_CHAIN> chain;
    std::unique_ptr<FFT_RING> ring;
    std::unique_ptr<FFT_WORKER> worker;
    size_t pm_at = 0, am_at = 0, spectrum_at = 0, offsets_at = 0;
    bool pm_on = false, am_on = false, spectrum_on = false;

    int pending = -1;
    double* pm_write = nullptr;
    double* am_write = nullptr;
    double* spectrum_write = nullptr;

    int64_t start_us = 0, elapsed_us = 0, packets = 0;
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
