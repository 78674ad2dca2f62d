#include "calvaro/engine/fft_worker.h"

#include "platform/dsp/windows.h"
#include "plugins/calvaro/recording_host.h"
#include "progress_wait.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <future>
#include <numbers>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

TEST(SampleRing, WrapsAndCountsUnderOneProducerAndOneConsumer)
{
    SAMPLE_RING ring(8);
    ASSERT_TRUE(ring.valid());
    EXPECT_EQ(ring.free_space(), 7);
    const RING_ENTRY five[5] = {{1, -1}, {2, -2}, {3, -3}, {4, -4}, {5, -5}};
    ring.put(five, 5);
    RING_ENTRY out[7] = {};
    ring.take(out, 4);
    ring.put(five, 5);   // wraps
    EXPECT_EQ(ring.available(), 6);
    EXPECT_EQ(ring.free_space(), 1);
    ring.take(out, 6);
    EXPECT_EQ(out[0].v0, 5);
    EXPECT_EQ(out[5].v1, -5);
    EXPECT_EQ(ring.available(), 0);

    // Threads: every value arrives once, in order.
    SAMPLE_RING shared(1000);
    constexpr int TOTAL = 200000;
    std::thread producer([&] {
        int next = 0;
        RING_ENTRY block[37];
        while (next < TOTAL) {
            const int n = std::min({37, TOTAL - next, shared.free_space()});
            for (int k = 0; k < n; ++k) {
                block[k] = {static_cast<double>(next + k), 0};
            }
            shared.put(block, n);
            next += n;
        }
    });
    int expected = 0;
    bool in_order = true;
    RING_ENTRY got[1000];
    while (expected < TOTAL) {
        const int n = shared.available();
        shared.take(got, n);
        for (int k = 0; k < n; ++k) {
            in_order = in_order && got[k].v0 == expected++;
        }
    }
    producer.join();
    EXPECT_TRUE(in_order);
}

// A producer that finds the ring full waits for the consumer to take entries, and stops waiting
// when told to give up.
TEST(SampleRing, AWaitForRoomEndsWhenEntriesAreTakenOrWhenItGivesUp)
{
    SAMPLE_RING ring(8);
    const RING_ENTRY seven[7] = {};
    ring.put(seven, 7);
    int asked = 0;
    EXPECT_FALSE(ring.wait_for_room(1, [&] { return ++asked == 3; }));
    EXPECT_EQ(asked, 3);

    std::promise<void> waiting;
    std::thread consumer([&] {
        waiting.get_future().wait();
        RING_ENTRY out[3];
        ring.take(out, 3);
    });
    waiting.set_value();
    EXPECT_TRUE(ring.wait_for_room(3, [] { return false; }));
    EXPECT_EQ(ring.free_space(), 3);
    consumer.join();
}

long minor_faults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// The storage is touched when the ring is made: the producer filling all of it faults in no page
// (before, one fault every 256 entries).
TEST(SampleRing, FillingARingMadeResidentFaultsInNoPage)
{
    SAMPLE_RING ring;
    ASSERT_TRUE(ring.valid());
    ring.make_resident();
    const std::vector<RING_ENTRY> block(4096, RING_ENTRY{1, 2});
    const long before = minor_faults();
    for (int k = 0; k + 4096 < SAMPLE_RING_SIZE; k += 4096) {
        ring.put(block.data(), 4096);
    }
    EXPECT_LT(minor_faults() - before, 64);
}

struct WORKER_RIG {
    RECORDING_HOST host;
    SAMPLE_RING pm{SAMPLE_RING_SIZE};
    SAMPLE_RING am{SAMPLE_RING_SIZE};
    std::unique_ptr<SEGMENT> pm_segment, am_segment;
    std::atomic<int> publications{0};
    // The segments' set-up; a test may change it before setup().
    SEGMENT_SETUP segment = [] {
        SEGMENT_SETUP s;
        s.stage = 0;
        s.input_hz = 10240;
        s.points = 1024;
        s.window_code = DSP_WINDOW_HANN;
        s.lowest_hz = 20;
        s.highest_hz = 4000;
        return s;
    }();

    WORKER_SETUP setup(bool wideband, bool with_am)
    {
        pm_segment = std::make_unique<SEGMENT>(host, segment);
        WORKER_SETUP w;
        w.name = wideband ? "WB FFT thread" : "NB FFT thread";
        w.wideband = wideband;
        w.pm_measured = true;
        w.pm_ring = &pm;
        w.pm_chain = {pm_segment.get()};
        if (with_am) {
            am_segment = std::make_unique<SEGMENT>(host, segment);
            w.am_measured = true;
            w.am_ring = &am;
            w.am_chain = {am_segment.get()};
        }
        w.publish = [this] { ++publications; };
        return w;
    }

    void put_tone(SAMPLE_RING& ring, int n, long start = 0)
    {
        std::vector<RING_ENTRY> block(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k) {
            const double v = 1e-3 * std::sin(2 * std::numbers::pi * 1000 * (start + k) / 10240.0);
            block[static_cast<size_t>(k)] = {v, v};
        }
        ring.put(block.data(), n);
    }

    // Waits until the worker is at (or in) the host's lock, which the test holds.
    void wait_for_lock_call()
    {
        while (host.lock_calls.load() == 0) {
            std::this_thread::yield();
        }
    }

    // Waits until a stop was asked: the stopping thread reports the worker still held, in one
    // more debug line than there were before.
    void wait_for_stop_asked(const FFT_WORKER& worker, int before)
    {
        while (host.debug_lines.load() == before && worker.state() != WORKER_EXITED) {
            std::this_thread::yield();
        }
    }

    // Waits until the worker finished that many blocks, however long they take: it publishes
    // after each. Fails once it published none for a minute.
    void wait_blocks(int blocks)
    {
        EXPECT_TRUE(wait_while_progressing([&] { return publications.load() >= blocks; },
                                           [&] { return static_cast<long long>(publications.load()); }))
            << publications.load() << " of " << blocks << " blocks";
    }
};

TEST(FftWorker, DrainsBlocksThroughTheChainAndPublishes)
{
    WORKER_RIG rig;
    {
        FFT_WORKER worker(rig.host, rig.setup(false, true));
        ASSERT_TRUE(worker.start());
        EXPECT_EQ(worker.state(), WORKER_RUNNING);
        // Fewer than a block: nothing is taken.
        rig.put_tone(rig.pm, WORKER_BLOCK - 1);
        std::this_thread::sleep_for(30ms);
        EXPECT_EQ(rig.pm.available(), WORKER_BLOCK - 1);
        rig.put_tone(rig.pm, 1, WORKER_BLOCK - 1);
        rig.wait_blocks(1);
        rig.put_tone(rig.am, WORKER_BLOCK);
        rig.wait_blocks(2);
        worker.stop();
        EXPECT_EQ(worker.state(), WORKER_EXITED);
    }
    // 32 frames of 1024: the first two discarded.
    EXPECT_EQ(rig.pm_segment->averages(), 30);
    EXPECT_EQ(rig.am_segment->averages(), 30);
    EXPECT_EQ(rig.host.stages[0].averages, 30);   // the AM chain leaves the count to PM
    EXPECT_NEAR(rig.host.stages[0].am[612] + rig.am_segment->noise_bandwidth_db(), 20 * std::log10(1e-3 / 2), 0.3);
    EXPECT_EQ(rig.publications.load(), 2);
}

// The stop is asked while the first frame of two million entries waits for the host's lock: the
// frame is finished and nothing after it.
TEST(FftWorker, AStopMidBlockEndsWithinOneSegmentStep)
{
    WORKER_RIG rig;
    WORKER_SETUP setup = rig.setup(false, false);
    setup.stop_wait = 1ms;
    FFT_WORKER worker(rig.host, std::move(setup));
    rig.host.gate.acquire();   // held as another thread would hold the host's lock
    rig.put_tone(rig.pm, 2000000);
    ASSERT_TRUE(worker.start());
    rig.wait_for_lock_call();
    const int before = rig.host.debug_lines.load();
    std::thread stopper([&] { worker.stop(); });
    rig.wait_for_stop_asked(worker, before);
    rig.host.gate.release();
    stopper.join();
    EXPECT_EQ(worker.state(), WORKER_EXITED);
    EXPECT_EQ(rig.pm.available(), 0);
    EXPECT_EQ(rig.host.lock_calls.load(), 1);
    EXPECT_EQ(rig.pm_segment->averages(), 0);   // of the 1950 frames, only the first was made
}

TEST(FftWorker, ARestartMarkerResetsTheSegmentsAndKeepsTheAverages)
{
    WORKER_RIG rig;
    FFT_WORKER worker(rig.host, rig.setup(true, false));
    ASSERT_TRUE(worker.start());
    rig.put_tone(rig.pm, 5000);
    const RING_ENTRY marker{RING_RESTART_MARKER, RING_RESTART_MARKER};
    rig.pm.put(&marker, 1);
    rig.put_tone(rig.pm, WORKER_BLOCK);
    rig.wait_blocks(1);
    worker.stop();
    // 5000 entries: 4 frames (2 averaged) and 904 in the fifth, dropped by the restart; then
    // the zero entry and 32768 more: 32 whole frames, all averaged.
    EXPECT_EQ(rig.pm_segment->averages(), 2 + 32);
}

// With "Overlapped" on, round(points x overlap) reaches the points of a row at 100 %, and of a
// 3-point row (the fewest that put a bin above 0 Hz) at 90 %: the segment keeps one point fewer,
// so each frame after the first still takes a new point of the block. A frame that took none would
// hold the block for ever: the block is fed beside the running worker, and after a bounded wait
// the worker's stop ends it.
TEST(FftWorker, EachFrameAfterTheFirstTakesThePointsBeyondTheOverlap)
{
    struct CASE {
        int points;
        double overlap;
        int new_points;
    };
    for (const CASE c : {CASE{64, 1.0, 1}, CASE{3, 0.9, 1}, CASE{4, 0.5, 2}, CASE{64, 0.75, 16}}) {
        SCOPED_TRACE(testing::Message() << c.points << " points at " << c.overlap);
        WORKER_RIG rig;
        rig.segment.points = c.points;
        rig.segment.lowest_hz = 0;
        rig.segment.overlap = static_cast<int>(std::lround(c.points * c.overlap));
        WORKER_SETUP setup = rig.setup(false, false);
        setup.pm_ring = nullptr;   // the thread idles; the block is fed beside it
        FFT_WORKER worker(rig.host, std::move(setup));
        ASSERT_TRUE(rig.pm_segment->ready());
        ASSERT_TRUE(worker.start());
        std::vector<RING_ENTRY> block(static_cast<size_t>(c.points + 40 * c.new_points), RING_ENTRY{1e-3, 1e-3});
        std::future<bool> fed = std::async(std::launch::async, [&] {
            return worker.feed(block.data(), static_cast<int>(block.size()), false);
        });
        const bool finished = fed.wait_for(2s) == std::future_status::ready;
        worker.stop();
        EXPECT_TRUE(fed.get());
        EXPECT_EQ(rig.pm_segment->frames(), 41);
        ASSERT_TRUE(finished) << "the block never ended";
    }
}

TEST(FftWorker, AWorkerHeldInTheHostLockIsWaitedFor)
{
    WORKER_RIG rig;
    WORKER_SETUP setup = rig.setup(false, false);
    setup.stop_wait = 20ms;
    FFT_WORKER worker(rig.host, std::move(setup));
    ASSERT_TRUE(worker.start());
    rig.host.gate.acquire();   // held as another thread would hold the host's lock
    rig.put_tone(rig.pm, WORKER_BLOCK);
    rig.wait_for_lock_call();
    const int before = rig.host.debug_lines.load();
    std::thread stopper([&] { worker.stop(); });
    rig.wait_for_stop_asked(worker, before);
    EXPECT_NE(worker.state(), WORKER_EXITED);
    rig.host.gate.release();
    stopper.join();
    EXPECT_EQ(worker.state(), WORKER_EXITED);
    ASSERT_EQ(rig.host.debugs.size(), static_cast<size_t>(before) + 1);
    EXPECT_EQ(rig.host.debugs.back(), "   NB FFT thread has not stopped; waiting for it\n");
}

// The worker is held before its first block until it is asked to end, while both rings fill. Asked
// to finish, it takes what they hold however little (a block is otherwise at least WORKER_BLOCK
// entries) and ends once they are empty, however long that takes; asked to stop, it ends at once
// and takes none. A worker that takes nothing more for a minute without ending is stopped, and the
// test fails.
TEST(FftWorker, AFinishTakesWhatTheRingsHoldAndAStopNone)
{
    struct CASE {
        int entries;
        bool finish;
        int averages;   // of the frames of 1024 entries, the first two discarded
    };
    for (const CASE c : {CASE{5000, true, 2}, CASE{WORKER_BLOCK + 5000, true, 34}, CASE{WORKER_BLOCK + 5000, false, 0}}) {
        SCOPED_TRACE(testing::Message() << c.entries << (c.finish ? " finished" : " stopped"));
        WORKER_RIG rig;
        WORKER_SETUP setup = rig.setup(false, true);
        std::atomic<bool> held{false};
        setup.before_block = [&held](const std::function<bool()>& ending) {
            held = true;
            while (!ending())
                std::this_thread::sleep_for(1ms);
        };
        FFT_WORKER worker(rig.host, std::move(setup));
        ASSERT_TRUE(worker.start());
        while (!held)
            std::this_thread::sleep_for(1ms);
        rig.put_tone(rig.pm, c.entries);
        rig.put_tone(rig.am, c.entries);
        if (c.finish) {
            worker.finish();
            EXPECT_TRUE(wait_while_progressing([&] { return worker.ended(); },
                                               [&] { return rig.pm.available() + rig.am.available(); }));
        }
        worker.stop();
        EXPECT_EQ(rig.pm_segment->averages(), c.averages);
        EXPECT_EQ(rig.am_segment->averages(), c.averages);
        EXPECT_EQ(rig.pm.available(), c.finish ? 0 : c.entries);
    }
}

}  // namespace
