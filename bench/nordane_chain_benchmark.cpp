// The Nordane's signal path per packet at the default packet rate (78.05 MHz / 330): the packet
// path in the acquiring state (four ADCs, compensators, common-mode NCO, phases, one stability
// channel at bandwidth index 2, PM and AM ring fill), and the FFT worker's stages over the shipped
// segment table per transfer. Real time is 236,515 packets per second.
#include <benchmark/benchmark.h>

#include "nordane/engine/engine.h"
#include "plugins/nordane/recording_host.h"
#include "tree_paths.h"

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr double ADC_CLOCK = 78.05e6;
constexpr double PACKET_RATE = ADC_CLOCK / 330;
const char* TABLE = VARNEX_SOURCE_DIR "/data/Segment tables/DEFAULT_NORDANE_PN.TXT";

// A second of model packets: four ADCs near full scale with a little phase noise.
std::vector<int32_t> model_packets(int count)
{
    std::mt19937_64 random(1);
    std::normal_distribution<double> noise(0.0, 1e-4);
    std::vector<int32_t> iq(8 * static_cast<size_t>(count));
    for (int p = 0; p < count; ++p)
        for (int k = 0; k < 4; ++k) {
            double phase = 2 * M_PI * 3.0 * p / PACKET_RATE + k + noise(random);
            iq[8 * p + 2 * k] = static_cast<int32_t>(0.7e9 * std::cos(phase));
            iq[8 * p + 2 * k + 1] = static_cast<int32_t>(0.7e9 * std::sin(phase));
        }
    return iq;
}

void packet_path(benchmark::State& state)
{
    RECORDING_HOST host;
    ENGINE_SETTINGS settings;
    settings.chain.flags = MEASURE_PM | MEASURE_AM | MEASURE_STABILITY;
    settings.chain.sample_rate = PACKET_RATE;
    settings.adc_clock = ADC_CLOCK;
    settings.bw_index = 2;
    settings.cancel_cm_drift = true;
    settings.segment_table_path = TABLE;
    NORDANE_ENGINE engine(host, settings);
    if (!engine.is_ready()) {
        state.SkipWithError("engine not ready");
        return;
    }
    engine.path().state = STATE_ACQUIRING;
    engine.path().seconds_per_radian = 1e-7;
    for (double& increment : engine.path().nco_increment)
        increment = 1e-6;
    const int count = 64 * PACKETS_PER_TRANSFER;
    std::vector<int32_t> iq = model_packets(count);
    uint32_t counters[4] = {};
    int64_t packets = 0;
    for (auto _ : state) {
        engine.begin_transfer();
        for (int p = 0; p < PACKETS_PER_TRANSFER; ++p)
            engine.process_packet(counters, iq.data() + 8 * ((packets + p) % count));
        engine.end_transfer();
        packets += PACKETS_PER_TRANSFER;
        // The worker must keep the ring from filling in this test of the packet path alone.
        while (host.phase_samples.size() > 100000)
            host.phase_samples.clear();
    }
    state.SetItemsProcessed(packets);
}

void stage_chain(benchmark::State& state)
{
    RECORDING_HOST host;
    CHAIN_SETTINGS settings;
    settings.flags = MEASURE_PM | MEASURE_AM;
    settings.sample_rate = PACKET_RATE;
    settings.overlapped = true;
    settings.overlap_fraction = 0.5;
    settings.attenuate_spurs = true;
    SEGMENT_TABLE table;
    std::string error;
    NOISE_CHAIN chain(host, settings);
    if (!load_segment_table(TABLE, table, error) || !chain.build(table)) {
        state.SkipWithError("no chain");
        return;
    }
    std::mt19937_64 random(2);
    std::normal_distribution<double> noise(0.0, 1e-6);
    std::vector<double> block(2 * PACKETS_PER_TRANSFER * 64);
    for (double& x : block)
        x = noise(random);
    int64_t packets = 0;
    size_t at = 0;
    for (auto _ : state) {
        const double* samples = block.data() + at;
        chain.process(samples, samples, nullptr, PACKETS_PER_TRANSFER, nullptr);
        at = (at + 2 * PACKETS_PER_TRANSFER) % block.size();
        packets += PACKETS_PER_TRANSFER;
        host.now_us += 4330;   // a transfer's time at the default rate
    }
    state.SetItemsProcessed(packets);
}

} // namespace

BENCHMARK(packet_path)->Unit(benchmark::kMicrosecond);
BENCHMARK(stage_chain)->Unit(benchmark::kMicrosecond);
