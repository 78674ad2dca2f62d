// The simulated 77300A's signal model making the samples of a live run on one core: the sample
// scenario scripts/run gives it (a DUT 2 Hz high with white PM, white AM, a PM and an AM tone,
// split to two inputs, against two references with white PM; every ADC with its own noise), in
// the packets of a run that takes both streams (one narrowband packet of 15 samples in 11, the
// rest wideband) at the power-on clock. x_real_time is the signal seconds made per second of
// processor time: the unit keeps real time on half a core at 2 or more. The baseline, timed on
// the same samples in the same run, is the plainest closed form of the same bytes: per sample and
// ADC a bare carrier through one std::polar and two std::lround; ratio_to_plain is its time over
// the model's.
#include "sim/calvaro/iq_synth.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <vector>

#include <time.h>

namespace {

constexpr double CLOCK_HZ = usbsim::IQ_SYNTH::POWER_ON_CLOCK_HZ;
constexpr int SAMPLES = 15;          // a packet's
constexpr int PACKETS = 11 * 256;    // a block: one narrowband packet in eleven
constexpr int PAYLOAD = 32 * SAMPLES;

usbsim::IQ_SYNTH sample_scenario()
{
    usbsim::SIGNAL_SETTINGS s;
    s.sources[0] = {10e6 + 2, -3, 1000, 0.001, 2000, 0.002, -130, -140};
    s.sources[1] = {10e6, -3, 0, 0, 0, 0, -150};
    s.sources[3] = s.sources[1];
    s.jack_source = {0, 1, 0, 3};
    usbsim::IQ_SYNTH synth(s);
    synth.set_clock(CLOCK_HZ);
    synth.front_end.dds.fill(static_cast<uint32_t>(std::lround(10e6 / CLOCK_HZ * 4294967296.0)));
    return synth;
}

// The processor time of this thread, which a busy machine disturbs far less than the wall clock.
double thread_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The plain closed form: a bare carrier rotating at a fixed step per sample, on four ADCs.
void plain_packet(uint8_t* payload, double& phase, double step)
{
    for (int s = 0; s < SAMPLES; ++s) {
        phase = std::remainder(phase + step, 2 * M_PI);
        int32_t values[8];
        for (int k = 0; k < 4; ++k) {
            const std::complex<double> v = std::polar(0.7e9 + k, phase);
            values[2 * k] = static_cast<int32_t>(std::lround(v.real()));
            values[2 * k + 1] = static_cast<int32_t>(std::lround(v.imag()));
        }
        std::memcpy(payload + 32 * s, values, sizeof values);
    }
}

void BM_SimulatedUnitSignal(benchmark::State& state)
{
    usbsim::IQ_SYNTH synth = sample_scenario();
    std::vector<uint8_t> payloads(static_cast<size_t>(PACKETS) * PAYLOAD);
    double model = 0, plain = 0, phase = 0;
    for (auto _ : state) {
        const double t0 = thread_seconds();
        for (int p = 0; p < PACKETS; ++p)
            synth.fill(payloads.data() + static_cast<size_t>(p) * PAYLOAD, SAMPLES, p % 11 != 0);
        model += thread_seconds() - t0;
        benchmark::DoNotOptimize(payloads.data());
        const double t1 = thread_seconds();
        for (int p = 0; p < PACKETS; ++p)
            plain_packet(payloads.data() + static_cast<size_t>(p) * PAYLOAD, phase, 0.001 * (p % 11 != 0 ? 1 : 10));
        plain += thread_seconds() - t1;
        benchmark::DoNotOptimize(payloads.data());
    }
    const double signal_s = static_cast<double>(state.iterations()) * PACKETS / 11 * synth.nb_packet_seconds();
    state.counters["x_real_time"] = signal_s / model;
    state.counters["ratio_to_plain"] = plain / model;
    state.SetItemsProcessed(state.iterations() * PACKETS * SAMPLES);
}
BENCHMARK(BM_SimulatedUnitSignal)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
