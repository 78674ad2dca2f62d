// The Calvaro engine's own sample intake on packets of the simulated instrument at a 125 MHz
// clock: references on jacks 1 and 2, a DUT split to jacks 3 and 4 with white PM, a PM and an AM
// tone. The packets are made by the instrument's signal model beforehand; the timed loop checks
// each packet's stream rules and hands its samples to an engine set up on the simulated unit and
// acquiring (RF_PROCESS::process_nb_samples and process_wb_samples): per input the CIC
// compensation FIR on I and Q, the power, the rotation that cancels common-mode drift, the
// unwrapped phase with its DDS correction; two stability channels at "Rate Index" 0 with their
// samples to the host; the PM and AM pairs into the rings that the engine's FFT workers empty
// between passes. Real time is 271,739 narrowband samples/s (2,717,391 wideband); the intake is
// asked for three times that on one core without allocating (x_real_time by the wall clock,
// x_real_time_on_one_core by the intake thread's CPU time). Beside it, in the same iterations,
// a plain copy loop of the same sample bytes: of_copy_rate is the intake's rate as a share of the
// copy's (thread CPU time of each), a figure that stands on any machine. Also timed: the signal
// model making the packets.
#include "allocation_counter.h"
#include "thread_time.h"

#include "calvaro/front/acq_context.h"
#include "calvaro/front/acq_thread.h"
#include "calvaro/device/dds_tuning.h"
#include "calvaro/front/engine_binding.h"
#include "calvaro/device/io_context.h"
#include "calvaro/engine/rf_process.h"
#include "calvaro/device/stream_checker.h"
#include "instrument_sim.h"
#include "run_host.h"
#include "sim/calvaro/iq_synth.h"
#include "tree_paths.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double CLOCK_HZ = 125e6;
constexpr double NB_HZ = CLOCK_HZ / 460;
constexpr int BLOCK_PACKETS = 2048;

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

// The engine of a run on the simulated unit (four inputs at 10 MHz, PM and AM noise, two
// stability channels at "Rate Index" 0, "Cancel CM Drift"), set up and past the gate, so that
// every sample it takes runs the acquiring intake. The packets it is timed on are the model's.
class INTAKE {
public:
    INTAKE()
    {
        std::map<std::string, std::string> options = split_dut_options(10);
        options["Stability Ch"] = "3-1,4-2";
        options["Rate Index"] = "0";
        options["Cancel CM Drift"] = "True";
        options["Overlapped"] = "True";
        context_ = run_.context(SERIAL, options);
        if (!context_)
            return;
        io_ = std::make_unique<CV_IO_CONTEXT>(SERIAL, 4, 65536);
        if (!io_->connect())
            return;
        host_ = std::make_unique<VXL_ENGINE_HOST>(context_->request, context_->option_store);
        engine_ = std::make_unique<RF_PROCESS>(*host_, *context_->settings, context_->flags, *io_,
                                               calvaro_engine_clocks, ENGINE_FILES{VARNEX_SOURCE_DIR "/data/"});
        for (auto& phases : run_.record.phases)
            phases.reserve(1 << 20);
        if (engine_->is_ready() && engine_->monitor() && engine_->monitor())
            ready_ = engine_->run_state() == RUN_ACQUIRING;
    }
    ~INTAKE()
    {
        engine_.reset();
        if (io_)
            io_->disconnect();
    }

    bool ready() const { return ready_; }
    bool wideband_enabled() const { return engine_->wideband_enabled(); }
    std::string failures() { return host_output(); }
    bool narrowband(const uint8_t* payload, int n) { return engine_->process_nb_samples(payload, n); }
    bool wideband(const uint8_t* payload, int n) { return engine_->process_wb_samples(payload, n); }
    size_t host_samples() const { return run_.record.phases[0].size() + run_.record.phases[1].size(); }

private:
    static constexpr const char* SERIAL = "58970.000901";
    UNIT unit_{SERIAL};
    RUN_HOST run_;
    std::unique_ptr<ACQ_CONTEXT> context_;
    std::unique_ptr<CV_IO_CONTEXT> io_;
    std::unique_ptr<VXL_ENGINE_HOST> host_;
    std::unique_ptr<RF_PROCESS> engine_;
    bool ready_ = false;
};

void intake(benchmark::State& state, bool wideband)
{
    usbsim::IQ_SYNTH synth = model();
    const std::vector<uint8_t> packets = model_packets(synth, BLOCK_PACKETS, wideband);
    INTAKE run;
    if (!run.ready() || (wideband && !run.wideband_enabled())) {
        state.SkipWithError(("engine not acquiring: " + run.failures()).c_str());
        return;
    }
    long allocated = 0, allocated_by_all = 0;
    int64_t samples = 0;
    double intake_seconds = 0, copy_seconds = 0;
    std::vector<uint8_t> copied(packets.size());
    for (auto _ : state) {
        const double start = thread_seconds();
        const long allocations_before = thread_allocations, all_before = allocations.load();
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
                state.SkipWithError(run.failures().c_str());
                return;
            }
            if (verdict == CV_STREAM_CHECKER::VERDICT::narrowband || verdict == CV_STREAM_CHECKER::VERDICT::wideband)
                samples += checker.sample_count();
        }
        allocated += thread_allocations - allocations_before;
        allocated_by_all += allocations.load() - all_before;
        intake_seconds += thread_seconds() - start;
        // The workers empty the rings between passes, as they do between transfers.
        state.PauseTiming();
        const double copy_start = thread_seconds();
        for (int p = 0; p < BLOCK_PACKETS; ++p) {
            const size_t offset = static_cast<size_t>(p) * CV_PACKET_SIZE + CV_PAYLOAD_OFFSET;
            const size_t bytes = static_cast<size_t>(CV_SAMPLES_PER_PACKET * CV_SAMPLE_BYTES);
            for (size_t b = 0; b < bytes; ++b)
                copied[offset + b] = packets[offset + b];
        }
        benchmark::DoNotOptimize(copied.data());
        copy_seconds += thread_seconds() - copy_start;
        std::this_thread::sleep_for(std::chrono::milliseconds(wideband ? 60 : 20));
        state.ResumeTiming();
    }
    state.SetItemsProcessed(samples);
    state.counters["allocations"] = static_cast<double>(allocated);
    state.counters["all_threads_allocations"] = static_cast<double>(allocated_by_all);
    state.counters["host_samples"] = static_cast<double>(run.host_samples());
    state.counters["of_copy_rate"] = copy_seconds / intake_seconds;
    const double real_time_samples = static_cast<double>(samples) / (wideband ? 10 * NB_HZ : NB_HZ);
    state.counters["x_real_time"] = benchmark::Counter(real_time_samples, benchmark::Counter::kIsRate);
    // The same on one core: the intake thread's own CPU seconds, whatever else the machine runs.
    state.counters["x_real_time_on_one_core"] = real_time_samples / intake_seconds;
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
