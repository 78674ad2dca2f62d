#include "calvaro/engine/fft_segment.h"

#include "platform/dsp/windows.h"
#include "plugins/calvaro/recording_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr double PI = std::numbers::pi;

SEGMENT_SETUP setup_of(int window, int estimator = SYX_POWER)
{
    SEGMENT_SETUP s;
    s.stage = 0;
    s.input_hz = 10240;
    s.points = 1024;
    s.window_code = window;
    s.estimator = estimator;
    s.lowest_hz = 20;
    s.highest_hz = 4000;
    return s;
}

// Feeds samples from a source to a segment, publishing each frame as the workers do.
template <class SOURCE>
void run_frames(SEGMENT& segment, RECORDING_HOST& host, int frames, SOURCE source)
{
    int done = 0;
    for (long n = 0; done < frames; ++n) {
        const double v = source(n);
        const double values[2] = {v, v};
        segment.input(values);
        if (segment.frame_ready()) {
            segment.transform();
            segment.accumulate();
            const STAGE_RECORD record = host.stage_records(segment.stage());
            segment.result_db(record.pm, record.pm_floor);
            segment.report_count(record);
            segment.mark_updated(record);
            segment.reload_overlap();
            ++done;
        }
    }
}

TEST(SpectrumSegment, APhaseToneReadsItsSidebandLevelAtItsOwnOffset)
{
    const double beta = 1e-3;
    for (int window : {DSP_WINDOW_FLAT_TOP, DSP_WINDOW_HANN}) {
        RECORDING_HOST host;
        SEGMENT segment(host, setup_of(window));
        ASSERT_TRUE(segment.ready());
        run_frames(segment, host, 5, [&](long n) { return beta * std::sin(2 * PI * 1000 * n / 10240.0 + 0.4); });
        const RECORDING_HOST::STAGE& stage = host.stages[0];
        const int bin = 512 + 100;
        EXPECT_DOUBLE_EQ(stage.offsets[bin], 1000);
        // The trace is a density; the spur's level adds the noise bandwidth back.
        EXPECT_NEAR(stage.pm[bin] + segment.noise_bandwidth_db(), 20 * std::log10(beta / 2), 0.3) << window;
        EXPECT_EQ(stage.averages, 3);
        EXPECT_EQ(stage.updated, 1);
    }
}

TEST(SpectrumSegment, WhitePhaseNoiseReadsItsDensity)
{
    RECORDING_HOST host;
    SEGMENT segment(host, setup_of(DSP_WINDOW_HANN));
    std::mt19937_64 random(7);
    std::normal_distribution<double> gauss(0, 1e-4);
    run_frames(segment, host, 40, [&](long) { return gauss(random); });
    const RECORDING_HOST::STAGE& stage = host.stages[0];
    double sum = 0;
    int bins = 0;
    for (int j = stage.first_visible; j <= stage.last_visible; ++j) {
        sum += stage.pm[static_cast<size_t>(j)];
        ++bins;
    }
    EXPECT_EQ(stage.averages, 38);
    EXPECT_NEAR(sum / bins, 10 * std::log10(1e-8 / 10240), 0.5);
}

TEST(SpectrumSegment, HannNormalisationAndTheDiscardedFrames)
{
    RECORDING_HOST host;
    SEGMENT segment(host, setup_of(DSP_WINDOW_HANN));
    EXPECT_NEAR(segment.normalisation_db(), 10 * std::log10(1.5 * 10) - 6.0206, 1e-3);
    run_frames(segment, host, 2, [](long n) { return std::sin(0.1 * n); });
    EXPECT_EQ(segment.averages(), 0);
    EXPECT_EQ(host.stages[0].updated, 0);
    EXPECT_EQ(host.stages[0].pm[600], 0);
    run_frames(segment, host, 1, [](long n) { return std::sin(0.1 * n); });
    EXPECT_EQ(segment.averages(), 1);
    EXPECT_EQ(host.stages[0].averages, 1);
}

TEST(SpectrumSegment, EstimatorsOfTheCrossSpectrum)
{
    // Opposite channels: the mean cross spectrum's real part is negative everywhere.
    RECORDING_HOST host;
    SEGMENT segment(host, setup_of(DSP_WINDOW_HANN, SYX_POSITIVE_REAL));
    for (long n = 0; segment.averages() == 0; ++n) {
        const double v = std::sin(2 * PI * 1000 * n / 10240.0);
        const double values[2] = {v, -v};
        segment.input(values);
        if (segment.frame_ready()) {
            segment.transform();
            segment.accumulate();
            segment.reload_overlap();
        }
    }
    std::vector<double> result(1024), quadrature(1024);
    segment.result_db(result.data(), quadrature.data());
    EXPECT_NEAR(result[612], 10 * std::log10(1.1754943508222875e-38) - segment.normalisation_db(), 1e-9);
}

TEST(SpectrumSegment, DecimationOnlyAndBadFilters)
{
    RECORDING_HOST host;
    SEGMENT_SETUP s = setup_of(DSP_WINDOW_HANN);
    s.points = 0;
    s.decimation = 10;
    s.lowpass = "LP8/80%";
    SEGMENT decimator(host, s);
    ASSERT_TRUE(decimator.ready());
    int outputs = 0;
    for (int n = 0; n < 1000; ++n) {
        const double values[2] = {1, 2};
        outputs += decimator.input(values) ? 1 : 0;
    }
    EXPECT_EQ(outputs, 100);
    EXPECT_NEAR(decimator.output()[1], 2, 1e-6);
    EXPECT_TRUE(host.stages.empty());

    // A filter that cannot be designed names its table line and the text as the table gives it;
    // text after a percent corner is part of that corner.
    s = setup_of(DSP_WINDOW_HANN);
    s.name = "Segment table line 5 (nbseg)";
    s.lowpass = "LP10/58%x";
    s.highpass = "HP2/1% extra 7 8 9";
    SEGMENT trailing(host, s);
    EXPECT_TRUE(trailing.ready());
    EXPECT_TRUE(host.failures.empty());
    const std::pair<std::string, std::string> refused[] = {
        {"XX2/1", "Segment table line 5 (nbseg): Error creating HPF \"XX2/1\": Filter type must be LP or HP"},
        {"HP2/1e308%",
         "Segment table line 5 (nbseg): Error creating HPF \"HP2/1e308%\" (corner inf Hz): Corner frequency must lie "
         "between 0 Hz and the Nyquist frequency (5120 Hz)"},
        {"HP2/1e-300%",
         "Segment table line 5 (nbseg): Error creating HPF \"HP2/1e-300%\" (corner 0.000000 Hz): Corner frequency "
         "must lie between 0 Hz and the Nyquist frequency (5120 Hz)"},
    };
    for (const auto& [highpass, refusal] : refused) {
        RECORDING_HOST refusing_filter;
        s.highpass = highpass;
        SEGMENT broken(refusing_filter, s);
        EXPECT_FALSE(broken.ready());
        EXPECT_EQ(refusing_filter.failures, std::vector<std::string>{refusal});
    }

    RECORDING_HOST refusing;
    refusing.refuse_stages = true;
    SEGMENT unregistered(refusing, setup_of(DSP_WINDOW_HANN));
    EXPECT_FALSE(unregistered.ready());
    EXPECT_EQ(refusing.failures, std::vector<std::string>{"SEGMENT 0: Out of memory"});
}

TEST(SpectrumSegment, OverlapStartsEachFrameWithTheLastPoints)
{
    RECORDING_HOST host;
    SEGMENT_SETUP s = setup_of(DSP_WINDOW_HANN);
    s.overlap = 512;
    SEGMENT segment(host, s);
    int frames = 0;
    long n = 0;
    for (; frames < 4; ++n) {
        const double values[2] = {1, 1};
        segment.input(values);
        if (segment.frame_ready()) {
            segment.transform();
            segment.accumulate();
            segment.reload_overlap();
            ++frames;
        }
    }
    // 1024 samples for the first frame, 512 for each after it.
    EXPECT_EQ(n, 1024 + 3 * 512);
}

// The worker's block path (decimate, then fill up to each full frame) in blocks of uneven sizes
// reads as one sample at a time: the same decimated entries, the same frames and averages.
TEST(SpectrumSegment, BlocksOfAnySizeReadAsSampleBySample)
{
    SEGMENT_SETUP s = setup_of(DSP_WINDOW_HANN);
    s.decimation = 10;
    s.lowpass = "LP8/80%";
    s.highpass = "HP2/1%";
    s.input_hz = 102400;
    s.points = 64;
    s.overlap = 16;
    RECORDING_HOST sample_host, block_host;
    SEGMENT by_sample(sample_host, s), by_block(block_host, s);
    ASSERT_TRUE(by_sample.ready() && by_block.ready());
    std::vector<RING_ENTRY> entries(20000);
    for (size_t k = 0; k < entries.size(); ++k) {
        entries[k] = {std::sin(0.01 * static_cast<double>(k)), std::cos(0.003 * static_cast<double>(k))};
    }
    auto finish = [](SEGMENT& segment) {
        segment.transform();
        segment.accumulate();
        segment.reload_overlap();
    };
    std::vector<RING_ENTRY> sample_outputs, block_outputs;
    for (const RING_ENTRY& entry : entries) {
        const double values[2] = {entry.v0, entry.v1};
        if (by_sample.input(values)) {
            sample_outputs.push_back({by_sample.output()[0], by_sample.output()[1]});
        }
        if (by_sample.frame_ready()) {
            finish(by_sample);
        }
    }
    const int sizes[] = {1, 9, 10, 11, SEGMENT_BLOCK, 333, 0, 2};
    for (size_t start = 0, i = 0; start < entries.size(); ++i) {
        const int n = std::min(sizes[i % std::size(sizes)], static_cast<int>(entries.size() - start));
        const RING_ENTRY* out = nullptr;
        const int decimated = by_block.decimate(&entries[start], n, out);
        block_outputs.insert(block_outputs.end(), out, out + decimated);
        for (int k = 0; k < decimated;) {
            k += by_block.fill(out + k, decimated - k);
            if (by_block.frame_ready()) {
                finish(by_block);
            }
        }
        start += static_cast<size_t>(n);
    }
    ASSERT_EQ(block_outputs.size(), 2000u);
    ASSERT_EQ(sample_outputs.size(), block_outputs.size());
    for (size_t k = 0; k < block_outputs.size(); ++k) {
        EXPECT_EQ(block_outputs[k].v0, sample_outputs[k].v0) << k;
        EXPECT_EQ(block_outputs[k].v1, sample_outputs[k].v1) << k;
    }
    EXPECT_EQ(by_block.frames(), by_sample.frames());
    EXPECT_EQ(by_block.frames(), 1 + (2000 - 64) / 48);
    EXPECT_EQ(by_block.averages(), by_sample.averages());
    std::vector<double> block_result(64), sample_result(64);
    by_block.result_db(block_result.data(), nullptr);
    by_sample.result_db(sample_result.data(), nullptr);
    EXPECT_EQ(block_result, sample_result);
}

// The largest decimation a table may give: the period ending on a block's last entry, and the one
// that starts a block with the phase a whole period less one, count to the end of an int and no
// further (the sanitizers' build stops on an overflow).
TEST(SpectrumSegment, TheLargestDecimationEndsItsPeriodsWhereverTheBlocksFall)
{
    SEGMENT_SETUP s = setup_of(DSP_WINDOW_HANN);
    s.points = 0;
    s.decimation = SEGMENT_MAX_DECIMATION;
    std::vector<RING_ENTRY> block(SEGMENT_BLOCK);
    for (size_t k = 0; k < block.size(); ++k) {
        block[k] = {static_cast<double>(k), 0};
    }
    for (const int lead_in : {0, SEGMENT_BLOCK - 1}) {
        RECORDING_HOST host;
        SEGMENT segment(host, s);
        ASSERT_TRUE(segment.ready());
        const RING_ENTRY* out = nullptr;
        ASSERT_EQ(segment.decimate(block.data(), lead_in, out), 0);
        long long taken = lead_in;
        int decimated = 0;
        while (decimated == 0 && taken < SEGMENT_MAX_DECIMATION) {
            decimated = segment.decimate(block.data(), SEGMENT_BLOCK, out);
            taken += SEGMENT_BLOCK;
        }
        ASSERT_EQ(decimated, 1) << lead_in;
        EXPECT_EQ(taken - SEGMENT_BLOCK + static_cast<long long>(out->v0), SEGMENT_MAX_DECIMATION - 1) << lead_in;
        EXPECT_EQ(segment.decimate(block.data(), SEGMENT_BLOCK, out), 0) << lead_in;
    }
}

// A host whose stage records cannot be had: the allocation's failure ends the segment, not the
// program.
TEST(SpectrumSegment, AnAllocationThatFailsIsReported)
{
    RECORDING_HOST host;
    host.stage_allocation_throws = true;
    std::unique_ptr<SEGMENT> segment;
    EXPECT_NO_THROW(segment = std::make_unique<SEGMENT>(host, setup_of(DSP_WINDOW_HANN)));
    ASSERT_NE(segment, nullptr);
    EXPECT_FALSE(segment->ready());
    EXPECT_EQ(host.failures, std::vector<std::string>{"SEGMENT 0: Out of memory"});
}

// The filter lines of the debug output give a filter's delay in samples and in milliseconds: a
// low corner at the narrowband rate delays by millions of samples, and a segment far down a chain
// of decimations stretches each sample over ages.
TEST(SpectrumSegmentFilterDelay, ReadsInMillisecondsHoweverLong)
{
    struct CASE {
        double input_hz;
        int points;
        const char* lowpass;
        double corner_hz;
    };
    const CASE cases[] = {
        {114489725.0 / 460, 1024, "LP8/.05", 0.05},   // nbseg 5000 50000 1024 1 LP8/.05 None
        {1e-290, 0, "LP8/5e-293", 5e-293},
    };
    for (const CASE& c : cases) {
        RECORDING_HOST host;
        SEGMENT_SETUP s = setup_of(DSP_WINDOW_HANN);
        s.input_hz = c.input_hz;
        s.points = c.points;
        s.lowest_hz = 5000;
        s.highest_hz = 50000;
        s.lowpass = c.lowpass;
        SEGMENT segment(host, s);
        ASSERT_TRUE(segment.ready()) << c.lowpass;
        const auto line = std::find_if(host.debugs.begin(), host.debugs.end(),
                                       [](const std::string& text) { return text.starts_with("   LPF: "); });
        ASSERT_NE(line, host.debugs.end());
        long long samples = 0;
        double ms = 0;
        const size_t at = line->find("delay = ");
        ASSERT_EQ(std::sscanf(line->c_str() + std::min(at, line->size()), "delay = %lld samples (%lf ms)", &samples,
                              &ms),
                  2)
            << *line;
        // The eight poles of a Butterworth low-pass delay it by 1 / (2 pi fc sin(pi / 16)) at 0 Hz,
        // with the corner warped as the bilinear transform warps it (and sections this narrow
        // designed to a few parts in ten thousand).
        const double warped_hz = c.input_hz / PI * std::tan(PI * c.corner_hz / c.input_hz);
        const double expected = c.input_hz / (2 * PI * warped_hz * std::sin(PI / 16));
        EXPECT_NEAR(samples, expected, 1e-3 * expected) << *line;
        EXPECT_DOUBLE_EQ(ms, std::trunc(samples * 1000.0 / c.input_hz)) << *line;
    }
}

}  // namespace
