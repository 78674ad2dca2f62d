// The Calvaro engine's sample intake on packets of the simulated instrument at a 125 MHz clock:
// references on jacks 1 and 2, a DUT split to jacks 3 and 4 with white PM, a PM and an AM tone.
// The packets are made by the instrument's signal model beforehand; the timed loop checks each
// packet's stream rules and takes its samples through the intake's steps: per input the CIC
// compensation FIR on I and Q (the shipped table's "nbcic" line), the power, the rotation that
// cancels common-mode drift, the unwrapped phase with its DDS correction; then two stability
// channels at "Rate Index" 0 (COMB ratio 1 into the VAR at 200 kHz, every hundredth output to
// the host) and the PM and AM pairs into their sample rings. Real time is 271,739 narrowband
// samples/s (2,717,391 wideband); the intake is asked for three times that on one core without
// allocating. Also timed: the wideband intake and the signal model making the packets.
#include "allocation_counter.h"

#include "calvaro/dds_tuning.h"
#include "calvaro/phase_tracker.h"
#include "calvaro/run_monitor.h"
#include "calvaro/sample_ring.h"
#include "calvaro/segment_table.h"
#include "calvaro/stability_chain.h"
#include "calvaro/stream_checker.h"
#include "platform/dsp/cic_compensator.h"
#include "sim/calvaro/iq_synth.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double CLOCK_HZ = 125e6;
constexpr double NB_HZ = CLOCK_HZ / 460;
constexpr double SCALE = 4.656612873077393e-10;   // 2^-31
constexpr int BLOCK_PACKETS = 2048;
constexpr int STABILITY_USED = 2;
constexpr int INPUT_OF[STABILITY_USED] = {2, 3};       // DUT jacks 3 and 4
constexpr int REFERENCE_OF[STABILITY_USED] = {0, 1};   // references on jacks 1 and 2

// The instrument's four inputs, tuned.
usbsim::IQ_SYNTH model()
{
    usbsim::SIGNAL_SETTINGS s;
    for (auto& source : s.sources)
        source = {10e6, -6, 0, 0, 0, 0, -140};
    s.sources[2] = {10e6 + 0.5, -6, 1000, 1e-3, 2000, 1e-3, -120};
    s.jack_source = {0, 1, 2, 2};
    usbsim::IQ_SYNTH synth(s);
    synth.set_clock(CLOCK_HZ);
    for (int k = 0; k < 4; ++k)
        synth.front_end.dds[static_cast<size_t>(k)] = dds_tuning(CLOCK_HZ, 10e6).word;
    return synth;
}

// Packets of one stream type as the instrument sends them: the first carries the power-on
// token (it asks for the session token), the rest carry token 1 and count their sync words.
std::vector<uint8_t> model_packets(usbsim::IQ_SYNTH& synth, int count, bool wideband)
{
    std::vector<uint8_t> packets(static_cast<size_t>(count) * CV_PACKET_SIZE, 0);
    for (int p = 0; p < count; ++p) {
        uint8_t* packet = packets.data() + static_cast<size_t>(p) * CV_PACKET_SIZE;
        packet[0] = wideband ? CVTYPE_WIDEBAND : CVTYPE_NARROWBAND;
        packet[4] = p == 0 ? 0 : 1;
        packet[6] = static_cast<uint8_t>(p);
        packet[7] = static_cast<uint8_t>(p >> 8);
        packet[8] = CV_SAMPLES_PER_PACKET;
        synth.fill(packet + CV_PAYLOAD_OFFSET, CV_SAMPLES_PER_PACKET, wideband);
    }
    return packets;
}

// The intake's state for one run: what each ADC keeps, the stability channels and the rings.
class INTAKE {
public:
    bool init(std::string& error)
    {
        SEGMENT_TABLE table;
        if (!load_segment_table(std::string(VARNEX_SOURCE_DIR) + "/data/Segment tables/DEFAULT_77300A_PN.TXT", "", true,
                                table, error))
            return false;
        const CIC_FIELDS& cic = table.nbcic;
        compensation_ = DSP_FIR_create(0);
        if (!compensation_ || !DSP_FIR_CIC_compensator_design(compensation_, cic.rate_change, cic.delay, cic.stages,
                                                              cic.rate_hz, cic.cutoff_hz, cic.order, 5, nullptr)) {
            error = "no compensation FIR";
            return false;
        }
        for (int k = 0; k < 4; ++k) {
            fir_i_[k] = DSP_FIR_instance_create(compensation_);
            fir_q_[k] = DSP_FIR_instance_create(compensation_);
            rotation_step_[k] = 2 * std::numbers::pi * 0.01 / NB_HZ;
            const DDS_CORRECTIONS c = dds_corrections(dds_tuning(CLOCK_HZ, 10e6).residual_hz, NB_HZ, 200000);
            nb_correction_[k] = c.per_narrowband;
            wb_correction_[k] = c.per_wideband;
            stability_correction_[k] = c.per_stability;
        }
        STABILITY_PLAN plan;
        if (!build_stability_chains(0, 1, NB_HZ, combs_, vars_, plan, error))
            return false;
        host_every_ = plan.extra_decimation;
        return pm_.valid() && am_.valid() && wb_pm_.valid() && wb_am_.valid();
    }

    ~INTAKE()
    {
        for (int k = 0; k < 4; ++k) {
            DSP_FIR_instance_destroy(fir_i_[k]);
            DSP_FIR_instance_destroy(fir_q_[k]);
        }
        DSP_FIR_destroy(compensation_);
    }

    // Narrowband samples of one packet; false when a ring has no room.
    bool narrowband(const uint8_t* payload, int n)
    {
        if (pm_.free_space() < n || am_.free_space() < n)
            return false;
        for (int s = 0; s < n; ++s, payload += CV_SAMPLE_BYTES) {
            int32_t raw[8];
            std::memcpy(raw, payload, sizeof raw);
            for (int k = 0; k < 4; ++k) {
                DSP_FIR_instance_input(fir_i_[k], raw[2 * k] * SCALE);
                DSP_FIR_instance_input(fir_q_[k], raw[2 * k + 1] * SCALE);
                double i = DSP_FIR_instance_output(fir_i_[k]);
                double q = DSP_FIR_instance_output(fir_q_[k]);
                power_[k] = i * i + q * q;
                power_sum_[k] += power_[k];
                ++power_count_[k];
                const double c = std::cos(theta_[k]), sn = std::sin(theta_[k]);
                iq_[k][0] = i * c + q * sn;
                iq_[k][1] = q * c - i * sn;
                theta_[k] += rotation_step_[k];
                if (theta_[k] > std::numbers::pi)
                    theta_[k] -= 2 * std::numbers::pi;
                track_narrowband(nb_[k], std::atan2(iq_[k][1], iq_[k][0]), nb_correction_[k]);
            }
            for (int c = 0; c < STABILITY_USED; ++c)
                stability(c);
            const RING_ENTRY phase = {nb_[2].accumulated - nb_[0].accumulated, nb_[3].accumulated - nb_[1].accumulated};
            const RING_ENTRY power = {power_[2] - power_[0], power_[3] - power_[1]};
            pm_.put(&phase, 1);
            am_.put(&power, 1);
        }
        return true;
    }

    // Wideband samples of one packet: unfiltered phases and powers into the wideband rings.
    bool wideband(const uint8_t* payload, int n)
    {
        if (wb_pm_.free_space() < n || wb_am_.free_space() < n)
            return false;
        for (int s = 0; s < n; ++s, payload += CV_SAMPLE_BYTES) {
            int32_t raw[8];
            std::memcpy(raw, payload, sizeof raw);
            double power[4];
            for (int k = 0; k < 4; ++k) {
                const double i = raw[2 * k] * SCALE, q = raw[2 * k + 1] * SCALE;
                power[k] = i * i + q * q;
                track_wideband(wb_[k], std::atan2(q, i), wb_correction_[k]);
            }
            const RING_ENTRY phase = {wb_[2].accumulated - wb_[0].accumulated, wb_[3].accumulated - wb_[1].accumulated};
            const RING_ENTRY am = {power[2] - power[0], power[3] - power[1]};
            wb_pm_.put(&phase, 1);
            wb_am_.put(&am, 1);
        }
        return true;
    }

    // The workers' side, between passes: the rings emptied.
    void drain()
    {
        pm_.reset();
        am_.reset();
        wb_pm_.reset();
        wb_am_.reset();
    }

    double host_sum = 0;
    long host_samples = 0;

private:
    void stability(int c)
    {
        const int a = INPUT_OF[c], b = REFERENCE_OF[c];
        const double in[4] = {iq_[a][0], iq_[a][1], iq_[b][0], iq_[b][1]};
        double decimated[4], out[4];
        if (!combs_[c].process(in, decimated) || !vars_[c].process(decimated, out))
            return;
        const double step_a = stability_step(previous_input_[c], std::atan2(out[1], out[0]));
        const double step_b = stability_step(previous_reference_[c], std::atan2(out[3], out[2]));
        input_phase_[c] += step_a + stability_correction_[a];
        reference_phase_[c] += step_b + stability_correction_[b];
        if (outputs_[c]++ % host_every_ == 0) {
            host_sum += input_phase_[c] - reference_phase_[c];
            ++host_samples;
        }
    }

    // A stability phase's wrapped step from the previous one, taken as 0 while not valid.
    static double stability_step(double& previous, double phase)
    {
        const double step = wrapped_step(phase - (previous == PHASE_NOT_VALID ? 0 : previous));
        previous = phase;
        return step;
    }

    DSP_FIR* compensation_ = nullptr;
    DSP_FIR_INSTANCE* fir_i_[4] = {};
    DSP_FIR_INSTANCE* fir_q_[4] = {};
    double theta_[4] = {}, rotation_step_[4] = {};
    double power_[4] = {}, power_sum_[4] = {};
    long power_count_[4] = {};
    double iq_[4][2] = {};
    PHASE_TRACK nb_[4], wb_[4];
    double nb_correction_[4] = {}, wb_correction_[4] = {}, stability_correction_[4] = {};
    COMB combs_[STABILITY_CHANNELS];
    VAR vars_[STABILITY_CHANNELS];
    int host_every_ = 1;
    long outputs_[STABILITY_USED] = {};
    double previous_input_[STABILITY_USED] = {PHASE_NOT_VALID, PHASE_NOT_VALID};
    double previous_reference_[STABILITY_USED] = {PHASE_NOT_VALID, PHASE_NOT_VALID};
    double input_phase_[STABILITY_USED] = {}, reference_phase_[STABILITY_USED] = {};
    SAMPLE_RING pm_, am_, wb_pm_, wb_am_;
};

void intake(benchmark::State& state, bool wideband)
{
    usbsim::IQ_SYNTH synth = model();
    const std::vector<uint8_t> packets = model_packets(synth, BLOCK_PACKETS, wideband);
    INTAKE run;
    std::string error;
    if (!run.init(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    long allocated = 0;
    int64_t samples = 0;
    for (auto _ : state) {
        const long allocations_before = allocations.load();
        CV_STREAM_CHECKER checker(true);
        for (int p = 0; p < BLOCK_PACKETS; ++p) {
            const uint8_t* packet = packets.data() + static_cast<size_t>(p) * CV_PACKET_SIZE;
            const CV_STREAM_CHECKER::VERDICT verdict = checker.check(packet, p % 2048, 2048);
            if (verdict == CV_STREAM_CHECKER::VERDICT::failed) {
                state.SkipWithError(checker.message());
                return;
            }
            const bool used = verdict == CV_STREAM_CHECKER::VERDICT::narrowband
                                  ? run.narrowband(packet + CV_PAYLOAD_OFFSET, checker.sample_count())
                                  : verdict != CV_STREAM_CHECKER::VERDICT::wideband ||
                                        run.wideband(packet + CV_PAYLOAD_OFFSET, checker.sample_count());
            if (!used) {
                state.SkipWithError("ring overrun");
                return;
            }
            if (verdict == CV_STREAM_CHECKER::VERDICT::narrowband || verdict == CV_STREAM_CHECKER::VERDICT::wideband)
                samples += checker.sample_count();
        }
        run.drain();
        allocated += allocations.load() - allocations_before;
    }
    benchmark::DoNotOptimize(run.host_sum);
    state.SetItemsProcessed(samples);
    state.counters["allocations"] = static_cast<double>(allocated);
    state.counters["host_samples"] = static_cast<double>(run.host_samples);
    state.counters["x_real_time"] =
        benchmark::Counter(static_cast<double>(samples) / (wideband ? 10 * NB_HZ : NB_HZ), benchmark::Counter::kIsRate);
}

void BM_NarrowbandIntake(benchmark::State& state) { intake(state, false); }
void BM_WidebandIntake(benchmark::State& state) { intake(state, true); }

// The signal model making narrowband or wideband samples of the four inputs above.
void BM_ModelSamples(benchmark::State& state)
{
    const bool wideband = state.range(0) != 0;
    usbsim::IQ_SYNTH synth = model();
    int64_t samples = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(model_packets(synth, 256, wideband).data());
        samples += 256 * CV_SAMPLES_PER_PACKET;
    }
    state.SetItemsProcessed(samples);
}

BENCHMARK(BM_NarrowbandIntake)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_WidebandIntake)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ModelSamples)->Arg(0)->Arg(1)->UseRealTime();

}  // namespace
