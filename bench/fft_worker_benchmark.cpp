// How fast one FFT worker's chain takes ring entries through the shipped segment table: the
// narrowband chain at the narrowband rate and the wideband chain at the wideband rate, with
// and without overlapped frames. Real time needs 271,739 narrowband and 2,717,391 wideband
// entries a second per ring at a 125 MHz clock.
#include "calvaro/engine/segment_table.h"
#include "calvaro/engine/fft_segment.h"
#include "platform/dsp/windows.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

class NULL_HOST : public ENGINE_HOST {
public:
    void lock() override {}
    void unlock() override {}
    bool alloc_stage_records(int stage, int bins, int, int, const double*) override
    {
        columns_[stage].assign(static_cast<size_t>(bins) * 4, 0.0);
        return true;
    }
    STAGE_RECORD stage_records(int stage) override
    {
        double* c = columns_[stage].data();
        const size_t n = columns_[stage].size() / 4;
        return {c, c + n, c + 2 * n, c + 3 * n, &updated_, &averages_};
    }
    double* raw_channel_records(int, bool, int) override { return nullptr; }
    void failure(const std::string&) override {}
    void debug(const std::string&) override {}

private:
    std::vector<double> columns_[16];
    uint8_t updated_ = 0;
    int averages_ = 0;
};

void drain_chain(benchmark::State& state, bool wideband, bool overlapped)
{
    SEGMENT_TABLE table;
    std::string error;
    if (!load_segment_table(std::string(VARNEX_SOURCE_DIR) + "/data/Segment tables/DEFAULT_77300A_PN.TXT", "", true,
                            table, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    NULL_HOST host;
    const std::vector<SEGMENT_ROW>& rows = wideband ? table.wb : table.nb;
    double rate = wideband ? 125e6 / 46 : 125e6 / 460;
    std::vector<std::unique_ptr<SEGMENT>> chain;
    for (const SEGMENT_ROW& row : rows) {
        SEGMENT_SETUP s;
        s.stage = static_cast<int>(chain.size());
        s.input_hz = rate;
        s.decimation = row.decimation;
        s.points = row.points;
        s.overlap = overlapped ? static_cast<int>(std::lround(row.points * 0.5)) : 0;
        s.window_code = DSP_WINDOW_HANN;
        s.lowest_hz = row.lowest_hz;
        s.highest_hz = row.highest_hz;
        s.lowpass = row.lowpass;
        s.highpass = row.highpass;
        chain.push_back(std::make_unique<SEGMENT>(host, s));
        rate /= row.decimation;
    }
    std::vector<double> values(1 << 16);
    std::mt19937_64 random(1);
    std::normal_distribution<double> gauss(0, 1e-3);
    for (double& v : values) {
        v = gauss(random);
    }
    size_t k = 0;
    for (auto _ : state) {
        for (int n = 0; n < 65536; ++n) {
            const double in0[2] = {values[k], values[(k + 7) & 0xFFFF]};
            k = (k + 1) & 0xFFFF;
            const double* in = in0;
            for (auto& segment : chain) {
                if (!segment->input(in)) {
                    break;
                }
                in = segment->output();
                if (segment->frame_ready()) {
                    segment->transform();
                    segment->accumulate();
                    const STAGE_RECORD record = host.stage_records(segment->stage());
                    segment->result_db(record.pm, record.pm_floor);
                    segment->reload_overlap();
                }
            }
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 65536);
}

void BM_NarrowbandChain(benchmark::State& state)
{
    drain_chain(state, false, state.range(0) != 0);
}

void BM_WidebandChain(benchmark::State& state)
{
    drain_chain(state, true, state.range(0) != 0);
}

}  // namespace

BENCHMARK(BM_NarrowbandChain)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WidebandChain)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
