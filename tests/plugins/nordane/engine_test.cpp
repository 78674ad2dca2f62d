// The packet path of the engine on synthetic packets: zero crossings, the stability samples and
// their output decimation, the CIC compensator, and a PM tone through the ring, the FFT worker
// and the stages into the host's spur table.
#include <gtest/gtest.h>

#include "core/temp_folder.h"
#include "nordane/engine/engine.h"
#include "progress_wait.h"
#include "recording_host.h"

#include "platform/dsp/fir.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

namespace {

// One packet's (I, Q) of four ADCs at the given phases and full-scale amplitude.
void packet_of(const double phases[4], double amplitude, int32_t iq[8])
{
    for (int k = 0; k < 4; ++k) {
        iq[2 * k] = static_cast<int32_t>(std::lround(amplitude * 2147483647.0 * std::cos(phases[k])));
        iq[2 * k + 1] = static_cast<int32_t>(std::lround(amplitude * 2147483647.0 * std::sin(phases[k])));
    }
}

ENGINE_SETTINGS stability_settings(double rate)
{
    ENGINE_SETTINGS settings;
    settings.chain.flags = MEASURE_STABILITY;
    settings.chain.sample_rate = rate;
    settings.adc_clock = rate * 330;
    settings.bw_index = 3;
    settings.stability_ch = "0-1";
    settings.ref_ch = "1";
    return settings;
}

std::string write_table(const std::string& name, const std::string& text)
{
    static const TempFolder folder("varnex-nordane-tables");
    std::string path = (folder.path / name).string();
    std::ofstream(path) << text;
    return path;
}

} // namespace

TEST(Engine, ZeroCrossingsStartFromABaselineAndWrap)
{
    RECORDING_HOST host;
    NORDANE_ENGINE engine(host, stability_settings(20000.0));
    ASSERT_TRUE(engine.is_ready());
    engine.path().state = STATE_COUNT_CROSSINGS;
    int32_t iq[8] = {};
    uint32_t counters[4] = {4294967000u, 10, 0, 0};
    engine.process_packet(counters, iq);
    EXPECT_EQ(engine.zero_crossings(0), 0);
    EXPECT_EQ(engine.crossing_packets(0), 0);
    counters[0] = 704;   // 1000 crossings past the wrap
    counters[1] = 30;
    engine.process_packet(counters, iq);
    EXPECT_EQ(engine.zero_crossings(0), 1000);
    EXPECT_EQ(engine.zero_crossings(1), 20);
    EXPECT_EQ(engine.crossing_packets(0), 1);
    EXPECT_EQ(engine.zero_crossings(2), -1);   // not used
}

TEST(Engine, StabilityAloneReadsNoTableAndTakesNoRingBuffers)
{
    RECORDING_HOST host;
    ENGINE_SETTINGS settings = stability_settings(20000.0);
    settings.segment_table_path = "/nonexistent/table";
    NORDANE_ENGINE engine(host, settings);
    ASSERT_TRUE(engine.is_ready());
    EXPECT_EQ(engine.noise(), nullptr);
    EXPECT_EQ(host.stage_count, 0);
    engine.path().state = STATE_ACQUIRING;
    ASSERT_TRUE(engine.begin_transfer());
    ASSERT_TRUE(engine.end_transfer());
    EXPECT_TRUE(host.options.count("Segment Table") == 0);
}

TEST(Engine, StabilitySamplesEverySecondOutputAndNoneAfterTheRunIsDone)
{
    const double rate = 24000.0, f = 5.0;   // ADC 0 runs 5 Hz above ADC 1
    RECORDING_HOST host;
    ENGINE_SETTINGS settings = stability_settings(rate);
    settings.output_decimation = 2;
    NORDANE_ENGINE engine(host, settings);
    ASSERT_TRUE(engine.is_ready());
    engine.path().state = STATE_ACQUIRING;
    engine.path().seconds_per_radian = 1.0;
    uint32_t counters[4] = {};
    int32_t iq[8];
    long k = 0;
    auto run = [&](long packets) {
        for (long end = k + packets; k < end; ++k) {
            double phases[4] = {2 * M_PI * f * k / rate, 0.3, 0, 0};
            packet_of(phases, 0.5, iq);
            engine.process_packet(counters, iq);
        }
    };
    run(static_cast<long>(rate));          // one second: 2000 outputs less the warm-up, every second one sent
    size_t sent = host.phase_samples.size();
    EXPECT_GT(sent, 800u);
    EXPECT_LE(sent, 1000u);
    ASSERT_GE(sent, 10u);
    // The phase difference grows by 2π f per second: every second output lies 2 / 2000 s apart.
    double step = host.phase_samples[sent - 1].second - host.phase_samples[sent - 2].second;
    EXPECT_NEAR(step, 2 * M_PI * f * 2 / 2000.0, 1e-6);
    host.timing_done = true;
    run(2400);
    EXPECT_EQ(host.phase_samples.size(), sent);
    host.timing_done = false;
    run(2400);
    ASSERT_GT(host.phase_samples.size(), sent);
    // The accumulators kept running while nothing was sent.
    double gap = host.phase_samples[sent].second - host.phase_samples[sent - 1].second;
    EXPECT_NEAR(gap / step, std::round(gap / step), 1e-3);
    EXPECT_GT(gap / step, 100.0);
}

TEST(Engine, CompensatorFlattensTheInstrumentDecimatorsDroop)
{
    RECORDING_HOST host;
    const double clock = 78.05e6, rate = clock / 330;
    ENGINE_SETTINGS settings = stability_settings(rate);
    settings.adc_clock = clock;
    settings.chain.flags = MEASURE_SPECTRUM;
    settings.segment_table_path = write_table("varnex_compensator_table.txt", "seg 1000 50000 64 1\n");
    NORDANE_ENGINE engine(host, settings);
    ASSERT_TRUE(engine.is_ready());
    const int points = 1001;
    std::vector<double> response(points);
    ASSERT_TRUE(DSP_FIR_response_dB(engine.cic_compensator(), response.data(), points, false));
    for (int j = 1; j < points; ++j) {
        double x = 0.5 * j / (points - 1);   // of the output rate
        if (x > 0.4)
            break;
        double cic = std::pow(std::fabs(std::sin(M_PI * x) / (330 * std::sin(M_PI * x / 330))), 5);
        ASSERT_NEAR(response[j] + 20 * std::log10(cic), 0.0, 0.1) << x;
    }
}

TEST(Engine, UnsupportedBandwidthIndexAndMissingTableFail)
{
    RECORDING_HOST host;
    ENGINE_SETTINGS settings = stability_settings(24000.0);
    settings.bw_index = 4;
    NORDANE_ENGINE engine(host, settings);
    EXPECT_FALSE(engine.is_ready());
    EXPECT_TRUE(host.has_report(REPORT::FAILURE, "Unsupported ENBW index 4"));

    RECORDING_HOST noise_host;
    settings.chain.flags = MEASURE_PM;
    settings.segment_table_path = "/nonexistent/CURRENT_NORDANE_PN.TXT";
    NORDANE_ENGINE noise(noise_host, settings);
    EXPECT_FALSE(noise.is_ready());
    EXPECT_TRUE(noise_host.has_report(REPORT::FAILURE, "Couldn't load segment table (File '/nonexistent/"));
}

// The set-up asks for the stop between its designs (channels, compensator, each noise stage) and
// before each exchange of the stability decimators' long equiripple designs: a stop at a
// question, early or late, leaves the engine unready, silently, and nothing more is designed.
TEST(Engine, AStopDuringTheSetUpEndsItAtTheNextDesign)
{
    ENGINE_SETTINGS settings = stability_settings(24000.0);
    settings.chain.flags = MEASURE_PM | MEASURE_STABILITY;
    settings.segment_table_path =
        write_table("varnex_stop_table.txt", "tag test\nseg 200 10000 1024 1\nseg 20 200 1024 10\n");
    int questions = 0;
    {
        RECORDING_HOST host;
        NORDANE_ENGINE engine(host, settings);
        ASSERT_TRUE(engine.is_ready());
        questions = host.stop_questions;
    }
    ASSERT_GE(questions, 20);
    for (const int stop_at : {0, 1, 2, 3, 4, questions / 4, questions / 2, questions - 1}) {
        RECORDING_HOST host;
        host.stop_at = stop_at;
        NORDANE_ENGINE engine(host, settings);
        EXPECT_FALSE(engine.is_ready()) << stop_at;
        EXPECT_EQ(host.stop_questions, stop_at + 1) << stop_at;
        EXPECT_FALSE(host.has_report(REPORT::FAILURE, "")) << stop_at;
    }
}

TEST(Engine, PmToneBecomesASpurOfItsIndex)
{
    const double rate = 102400.0, beta = 1e-3;
    const int n = 1024;
    // On the centre of bin 50 above 0 Hz. These packets lack the instrument decimator's droop,
    // so the compensator lifts the tone by the inverse of that droop.
    const double fm = 50.0 * rate / n;
    const double x = fm / rate;
    const double lift_db = -20 * std::log10(std::pow(std::sin(M_PI * x) / (330 * std::sin(M_PI * x / 330)), 5));
    RECORDING_HOST host;
    ENGINE_SETTINGS settings;
    settings.chain.flags = MEASURE_PM;
    settings.chain.sample_rate = rate;
    settings.chain.spur_threshold = 10.0;
    settings.adc_clock = rate * 330;
    settings.segment_table_path = write_table("varnex_pm_tone_table.txt", "tag test\nseg 200 40000 1024 1 None None\n");
    NORDANE_ENGINE engine(host, settings);
    ASSERT_TRUE(engine.is_ready());
    EXPECT_EQ(host.options["Segment Table"], "test");
    engine.path().state = STATE_ACQUIRING;
    uint32_t counters[4] = {};
    int32_t iq[8];
    const int transfers = 12;
    host.step_us = 2000000;   // every floor and spur publication runs
    for (long t = 0, k = 0; t < transfers; ++t) {
        ASSERT_TRUE(engine.begin_transfer());
        for (int p = 0; p < PACKETS_PER_TRANSFER; ++p, ++k) {
            double pm = beta * std::sin(2 * M_PI * fm * k / rate);
            double phases[4] = {pm + 0.1, 0.2, pm - 0.3, 0.4};
            packet_of(phases, 0.5, iq);
            engine.process_packet(counters, iq);
        }
        ASSERT_TRUE(engine.end_transfer());
    }
    // The worker's last publication, however long its transfers take.
    const auto publications = [&host] {
        host.lock();
        const int published = host.spur_publications;
        host.unlock();
        return static_cast<long long>(published);
    };
    EXPECT_TRUE(wait_while_progressing([&] { return publications() >= transfers; }, publications));
    host.lock();
    EXPECT_EQ(host.stages[0].averages, transfers);
    ASSERT_GE(host.pm_spurs.count, 1);
    EXPECT_NEAR(host.pm_spurs.levels[0], 20 * std::log10(beta / 2) + lift_db, 0.3);
    EXPECT_DOUBLE_EQ(host.pm_spurs.offsets[0], fm);
    EXPECT_STREQ(host.pm_spurs.labels[0], "5000.0");
    host.unlock();
}

namespace {

// A host whose run another thread stops.
struct STOPPABLE_HOST : RECORDING_HOST {
    bool stop_requested() override { return stop.load(); }
    std::atomic<bool> stop{false};
};

// An instrument whose stream another thread ends.
struct ENDING_STREAM : INSTRUMENT_CONTROL {
    double input_level_correction(int, double) override { return 0.0; }
    bool set_channel_gain(int, double&) override { return true; }
    void set_dds(double, double, double, uint32_t, double&, double&) override {}
    bool stream_ended() override { return ended.load(); }
    std::atomic<bool> ended{false};
};

} // namespace

// The FFT ring of a unit whose stream waits for its reader, with the worker held at its first
// buffer for 20 s: the ring fills and the next transfer waits for a free buffer. A stop asked
// meanwhile, or the unit's stream ending, ends the wait at once (within milliseconds), while the
// worker is still held, and the transfer goes on with nowhere to put its data rather than as an
// overrun. A wait that misses either has the worker let go three seconds later, so it fails the
// test in seconds.
TEST(Engine, AFullRingWaitsForItsWorkerUntilAStopOrTheEndOfTheStream)
{
    using std::chrono::steady_clock;
    for (const bool stop : {true, false}) {
        STOPPABLE_HOST host;
        ENDING_STREAM stream;
        std::atomic<bool> held{false}, release{false}, ended{false};
        ENGINE_SETTINGS settings;
        settings.chain.flags = MEASURE_PM;
        settings.chain.sample_rate = 102400.0;
        settings.adc_clock = 102400.0 * 330;
        settings.segment_table_path = write_table("varnex_held_worker_table.txt", "tag test\nseg 200 40000 1024 1\n");
        settings.ring_waits = true;
        settings.before_buffer = [&](const std::function<bool()>& stopping) {
            held = true;
            const auto end = steady_clock::now() + std::chrono::seconds(20);
            while (!stopping() && !release && steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        NORDANE_ENGINE engine(host, settings, &stream);
        ASSERT_TRUE(engine.is_ready());
        engine.path().state = STATE_ACQUIRING;
        for (int k = 0; k < FFT_RING_SIZE - 1; ++k) {
            ASSERT_TRUE(engine.begin_transfer());
            ASSERT_TRUE(engine.end_transfer());
        }
        for (int tries = 0; tries < 2000 && !held; ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(held);
        steady_clock::time_point asked{};
        std::thread ask([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            asked = steady_clock::now();
            (stop ? host.stop : stream.ended) = true;
            while (!ended && steady_clock::now() - asked < std::chrono::seconds(3))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            release = true;
        });
        const bool went_on = engine.begin_transfer();
        const bool worker_still_held = !release;
        const steady_clock::time_point end = steady_clock::now();
        ended = true;
        ask.join();
        EXPECT_TRUE(went_on) << stop;
        EXPECT_TRUE(worker_still_held)
            << stop << ": the wait ended " << std::chrono::duration<double>(end - asked).count() << " s later";
        EXPECT_EQ(engine.error_count(), 0) << stop;
        EXPECT_FALSE(host.has_report(REPORT::FAILURE, "overrun")) << stop;
        EXPECT_TRUE(engine.end_transfer()) << stop;
    }
}

// The worker is held at its first buffer until it is asked to end, while six transfers wait in
// the ring. A run that completes has it take all six before the run's results are final, and
// publishes the floors and spurs from them once more (the host's clock stands still, so the paced
// publications saw the first frame alone). A run stopped, as its stream completes or before,
// ends at once and takes none of them. A worker never asked to end is let go three seconds after
// the run's end, however long the transfers took, so it fails the test in seconds.
TEST(Engine, ACompletedRunTakesEveryBufferOfItsRingAndAStoppedOneNone)
{
    using std::chrono::steady_clock;
    struct CASE {
        const char* name;
        bool completes, stops;
        int averages, spur_publications;
    };
    const CASE cases[] = {
        {"completed", true, false, 6, 2}, {"stopped as it completes", true, true, 0, 0}, {"stopped", false, true, 0, 0}};
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        STOPPABLE_HOST host;
        std::atomic<bool> held{false}, let_go_late{false}, ending_asked{false};
        steady_clock::time_point asked{};
        ENGINE_SETTINGS settings;
        settings.chain.flags = MEASURE_PM;
        settings.chain.sample_rate = 102400.0;
        settings.adc_clock = 102400.0 * 330;
        settings.segment_table_path = write_table("varnex_drain_table.txt", "tag test\nseg 200 40000 1024 1 None None\n");
        settings.before_buffer = [&](const std::function<bool()>& ending) {
            held = true;
            while (!ending() && !(ending_asked && steady_clock::now() - asked >= std::chrono::seconds(3)))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            let_go_late = let_go_late || !ending();
        };
        auto engine = std::make_unique<NORDANE_ENGINE>(host, settings);
        ASSERT_TRUE(engine->is_ready());
        engine->path().state = STATE_ACQUIRING;
        uint32_t counters[4] = {};
        int32_t iq[8];
        for (long t = 0, k = 0; t < 6; ++t) {
            ASSERT_TRUE(engine->begin_transfer());
            for (int p = 0; p < PACKETS_PER_TRANSFER; ++p, ++k) {
                const double phases[4] = {1e-3 * std::sin(0.3 * k), 0.2, 0.1, 0.4};
                packet_of(phases, 0.5, iq);
                engine->process_packet(counters, iq);
            }
            ASSERT_TRUE(engine->end_transfer());
        }
        for (int tries = 0; tries < 2000 && !held; ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(held);
        asked = steady_clock::now();
        ending_asked = true;
        host.stop = c.stops;
        if (c.completes)
            engine->complete();
        engine.reset();
        EXPECT_FALSE(let_go_late);
        EXPECT_EQ(host.stages[0].averages, c.averages);
        EXPECT_EQ(host.spur_publications, c.spur_publications);
    }
}
