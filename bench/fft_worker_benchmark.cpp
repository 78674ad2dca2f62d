// How fast one FFT worker's chain takes ring entries through the shipped segment table: the
// narrowband chain at the narrowband rate and the wideband chain at the wideband rate, with
// and without overlapped frames, fed in the worker's blocks back to back, as a worker takes them
// while there is more to do (results then reach the host when due). Real time needs 271,739
// narrowband and 2,717,391 wideband entries a second per ring at a 125 MHz clock.
// Beside each chain, in the same iterations, the transforms alone: the same sizes and count,
// complex, the same plan flags, windowed fill included. of_fft_alone is the chain's rate as a
// share of theirs (thread CPU time of each), a figure that stands on any machine.
#include "thread_time.h"

#include "calvaro/engine/fft_worker.h"
#include "calvaro/engine/segment_table.h"
#include "calvaro/engine/fft_segment.h"
#include "platform/dsp/fft.h"
#include "platform/dsp/memory.h"
#include "platform/dsp/windows.h"
#include "tree_paths.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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

// The transforms of one segment without the chain: per frame, both channels windowed into the
// input and transformed.
class TRANSFORMS_ALONE {
public:
    TRANSFORMS_ALONE(int points, int advance, double entries_per_pass)
        : points_(points), frames_per_pass_(entries_per_pass / advance), window_(static_cast<size_t>(points))
    {
        double bins = 0, coherent = 0, incoherent = 0;
        DSP_FFT_make_window(DSP_WINDOW_HANN, points, window_.data(), &bins, &coherent, &incoherent, 38.0);
        for (int c = 0; c < 2; ++c) {
            in_[c] = static_cast<DSP_COMPLEX*>(DSP_malloc(static_cast<size_t>(points) * sizeof(DSP_COMPLEX)));
            out_[c] = static_cast<DSP_COMPLEX*>(DSP_malloc(static_cast<size_t>(points) * sizeof(DSP_COMPLEX)));
            plan_[c] = DSP_FFT_plan_DFT_1D(points, in_[c], out_[c], DSP_FFT_FORWARD, DSP_FFT_ESTIMATE | DSP_FFT_DESTROY_INPUT);
        }
    }
    ~TRANSFORMS_ALONE()
    {
        for (int c = 0; c < 2; ++c) {
            DSP_FFT_destroy_plan(plan_[c]);
            DSP_free(in_[c]);
            DSP_free(out_[c]);
        }
    }
    TRANSFORMS_ALONE(const TRANSFORMS_ALONE&) = delete;
    TRANSFORMS_ALONE& operator=(const TRANSFORMS_ALONE&) = delete;

    // The frames the chain makes of one pass's entries, whole ones now and the fraction later.
    void pass(const std::vector<double>& values)
    {
        due_ += frames_per_pass_;
        for (; due_ >= 1; due_ -= 1) {
            const size_t start = next_;
            next_ = (next_ + static_cast<size_t>(points_)) % (values.size() - static_cast<size_t>(points_));
            for (int c = 0; c < 2; ++c) {
                for (size_t j = 0; j < static_cast<size_t>(points_); ++j) {
                    in_[c][j][0] = values[start + j + static_cast<size_t>(c)] * window_[j];
                    in_[c][j][1] = 0;
                }
                DSP_FFT_execute(plan_[c]);
            }
            benchmark::DoNotOptimize(out_[0][0][0] + out_[1][0][0]);
        }
    }

private:
    int points_;
    double frames_per_pass_;
    double due_ = 0;
    size_t next_ = 0;
    std::vector<double> window_;
    DSP_COMPLEX* in_[2] = {};
    DSP_COMPLEX* out_[2] = {};
    DSP_FFT_PLAN* plan_[2] = {};
};

constexpr int PASS = 2 * WORKER_BLOCK;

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
    double entries = PASS;
    std::vector<std::unique_ptr<SEGMENT>> chain;
    std::vector<std::unique_ptr<TRANSFORMS_ALONE>> alone;
    WORKER_SETUP setup;
    setup.wideband = wideband;
    setup.pm_measured = true;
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
        setup.pm_chain.push_back(chain.back().get());
        rate /= row.decimation;
        entries /= row.decimation;
        if (row.points > 0) {
            alone.push_back(std::make_unique<TRANSFORMS_ALONE>(row.points, row.points - std::min(s.overlap, row.points - 1),
                                                               entries));
        }
    }
    FFT_WORKER worker(host, std::move(setup));
    std::vector<double> values(1 << 16);
    std::mt19937_64 random(1);
    std::normal_distribution<double> gauss(0, 1e-3);
    for (double& v : values) {
        v = gauss(random);
    }
    std::vector<RING_ENTRY> stream(values.size());
    for (size_t k = 0; k < values.size(); ++k) {
        stream[k] = {values[k], values[(k + 7) & 0xFFFF]};
    }
    std::vector<RING_ENTRY> block(WORKER_BLOCK);
    size_t next = 0;
    double chain_seconds = 0, alone_seconds = 0;
    for (auto _ : state) {
        const double start = thread_seconds();
        for (int b = 0; b < PASS / WORKER_BLOCK; ++b) {
            // As the worker takes a block out of its ring.
            std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(next), WORKER_BLOCK, block.begin());
            next = (next + WORKER_BLOCK) % stream.size();
            worker.feed(block.data(), WORKER_BLOCK, false);
        }
        const double middle = thread_seconds();
        state.PauseTiming();
        const double paused = thread_seconds();
        for (auto& transforms : alone) {
            transforms->pass(values);
        }
        alone_seconds += thread_seconds() - paused;
        chain_seconds += middle - start;
        state.ResumeTiming();
    }
    const double items = static_cast<double>(state.iterations()) * PASS;
    state.SetItemsProcessed(static_cast<int64_t>(items));
    state.counters["fft_alone_items_per_second"] = items / alone_seconds;
    state.counters["of_fft_alone"] = alone_seconds / chain_seconds;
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
