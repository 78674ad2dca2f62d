// How a completed run waits for its FFT workers to finish: a stop of the run, before the finish is
// asked or while the workers still drain their rings, ends the wait at once.
#include <gtest/gtest.h>

#include "common/worker_finish.h"

#include <chrono>

namespace {

// The run is stopped once the workers have been asked `stop_after` times whether they ended (-1:
// never; 0: before the finish is asked). The workers end at their `end_at`-th ask; a wait that
// misses the stop goes on until then, far past the stop, so it fails the test at once instead of
// hanging.
TEST(WorkerFinish, AStopBeforeTheFinishOrWhileTheWorkersDrainEndsTheWaitAtOnce)
{
    struct CASE {
        const char* name;
        int stop_after;
        int end_at;
        bool finished;
        int finishes;
        int asks;   // whether the workers ended
    };
    const CASE cases[] = {
        {"never stopped", -1, 3, true, 1, 3},
        {"stopped before the finish", 0, 1000, false, 0, 0},
        {"stopped as the workers drain", 1, 1000, false, 1, 1},
        {"stopped later in the drain", 5, 1000, false, 1, 5},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        int finishes = 0, asks = 0;
        const bool finished = finish_workers([&finishes] { ++finishes; },
                                             [&asks, &c] { return ++asks >= c.end_at; },
                                             [&asks, &c] { return c.stop_after >= 0 && asks >= c.stop_after; },
                                             std::chrono::milliseconds(0));
        EXPECT_EQ(finished, c.finished);
        EXPECT_EQ(finishes, c.finishes);
        EXPECT_EQ(asks, c.asks);
    }
}

}  // namespace
