// The ring between the acquisition thread and the FFT worker: order, the full ring, the stop
// between buffers and the join at destruction.
#include <gtest/gtest.h>

#include "nordane/engine/fft_ring.h"
#include "nordane/engine/fft_worker.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

TEST(FftRing, HoldsAtMost8191CommittedBuffers)
{
    FFT_RING ring(4);
    ASSERT_TRUE(ring.ok());
    for (int k = 0; k < FFT_RING_SIZE - 1; ++k) {
        int index = ring.next();
        ASSERT_EQ(index, k);
        ring.buffer(index)[0] = k;
        ring.commit(index);
    }
    EXPECT_EQ(ring.next(), -1);
    ASSERT_NE(ring.front(), nullptr);
    EXPECT_EQ(ring.front()[0], 0.0);
    ring.release();
    EXPECT_EQ(ring.next(), FFT_RING_SIZE - 1);
}

// A producer that finds the ring full waits for the worker to free a buffer, and stops waiting
// when told to give up.
TEST(FftRing, AFullRingIsWaitedForUntilABufferIsFreedOrTheWaitGivesUp)
{
    FFT_RING ring(1);
    for (int k = 0; k < FFT_RING_SIZE - 1; ++k)
        ring.commit(ring.next());
    int asked = 0;
    EXPECT_EQ(ring.next_when_free([&] { return ++asked == 3; }), -1);
    EXPECT_EQ(asked, 3);

    std::atomic<bool> waiting{false};
    std::thread consumer([&] {
        while (!waiting.load())
            std::this_thread::yield();
        ring.release();
    });
    waiting = true;
    EXPECT_EQ(ring.next_when_free([] { return false; }), FFT_RING_SIZE - 1);
    consumer.join();
}

TEST(FftRing, BuffersOfNothingStillMakeARing)
{
    FFT_RING ring(0);
    EXPECT_TRUE(ring.ok());
    EXPECT_EQ(ring.next(), 0);
    EXPECT_EQ(ring.front(), nullptr);
}

TEST(FftWorker, TakesNumberedBuffersInOrder)
{
    FFT_RING ring(16);
    std::vector<double> seen;
    std::atomic<int> taken{0};
    const int total = 3 * FFT_RING_SIZE;
    {
        FFT_WORKER worker(ring, [&](const double* buffer) {
            for (int j = 0; j < 16; ++j)
                EXPECT_EQ(buffer[j], buffer[0] + j);
            seen.push_back(buffer[0]);
            taken.fetch_add(1, std::memory_order_release);
        });
        ASSERT_TRUE(worker.started());
        EXPECT_EQ(worker.state(), FFT_WORKER::RUNNING);
        for (int k = 0; k < total;) {
            int index = ring.next();
            if (index < 0) {
                std::this_thread::yield();
                continue;
            }
            for (int j = 0; j < 16; ++j)
                ring.buffer(index)[j] = k * 100.0 + j;
            ring.commit(index);
            ++k;
        }
        while (taken.load(std::memory_order_acquire) < total)
            std::this_thread::yield();
        worker.stop();
        EXPECT_EQ(worker.state(), FFT_WORKER::ENDED);
    }
    ASSERT_EQ(seen.size(), static_cast<size_t>(total));
    for (size_t k = 0; k < seen.size(); ++k)
        ASSERT_EQ(seen[k], k * 100.0);
}

TEST(FftWorker, StopsBetweenBuffersAndDestructionWaitsForIt)
{
    FFT_RING ring(1);
    std::atomic<int> inside{0};
    std::atomic<bool> release{false};
    std::atomic<int> finished{0};
    auto worker = std::make_unique<FFT_WORKER>(ring, [&](const double*) {
        inside.store(1);
        while (!release.load())
            std::this_thread::yield();
        finished.fetch_add(1);
    });
    for (int k = 0; k < 3; ++k)
        ring.commit(ring.next());
    while (!inside.load())
        std::this_thread::yield();
    worker->request_stop();
    std::thread destroyer([&] { worker.reset(); });
    release.store(true);
    destroyer.join();
    // The buffer in hand was finished; the stop was seen before the next one.
    EXPECT_EQ(finished.load(), 1);
    EXPECT_NE(ring.front(), nullptr);
}
