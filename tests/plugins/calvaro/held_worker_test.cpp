// Whole runs on the simulated unit, whose stream waits for its reader, while the wideband FFT
// worker stands still: the intake fills the worker's ring and waits for it, and a stop asked
// meanwhile or the unit leaving the bus still ends the run at once.
#include "instrument_sim.h"
#include "run_host.h"
#include "status_line.h"
#include "worker_hold.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

using std::chrono::steady_clock;

// The wideband worker is held from a second into the stream until it is let go, however long the
// intake takes to fill its ring on a slow machine. Once the intake waits for it (the bus's clock
// has stood still for 300 ms), the run is asked to stop or the unit is unplugged: the intake must
// leave its wait at once, so that the run reaches its end, where it asks the still-held worker to
// stop. A wait that misses the stop or the unplug has the worker let go ten seconds later, so it
// fails the test in seconds. (The run ends some 0.1 s after the stop or the unplug; only under a
// sanitizer on a busy machine does it take seconds.) An intake that never waits streams far past
// what the rings hold: it is stopped once the bus's clock is 30 s on, and fails the test instead
// of streaming on.
TEST(AcqThread, AWaitForAHeldWorkerEndsAtAStopOrWhenTheUnitLeaves)
{
    struct CASE {
        const char* serial;
        bool unplug;
        int finish;
    };
    const CASE cases[] = {{"58970.000330", false, 5}, {"58970.000331", true, 7}};
    for (const CASE& c : cases) {
        UNIT unit(std::string(c.serial) + "|adc_noise=off,in0=10e6:-6:0:0:-150,src2=0,in1=10e6:-6:0:0:-170,in3=10e6:-6:0:0:-170");
        const int64_t start_us = sim().now_us();
        WORKER_HOLD hold(std::nullopt, start_us + 1000000, std::chrono::hours(1));
        RUN_HOST host;
        auto options = split_dut_options(10);
        options["Measure Stability"] = "False";
        auto context = host.context(c.serial, options);
        ASSERT_TRUE(context);
        std::atomic<bool> stop{false}, ended{false}, acted{false};
        steady_clock::time_point asked{};
        host.record.stop_when = [&stop](const RUN_RECORD&) { return stop.load(); };
        std::thread watch([&] {
            BUS_STILL still(std::chrono::milliseconds(300));
            bool waiting = false;
            while (!ended && !(waiting = hold.held(true) && still()) && sim().now_us() - start_us < 30000000)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (ended)
                return;
            if (!waiting) {
                stop = true;
                hold.release = true;
                return;
            }
            asked = steady_clock::now();
            if (c.unplug)
                sim().unplug(unit.text.c_str());
            else
                stop = true;
            acted = true;
            while (!ended && steady_clock::now() - asked < std::chrono::seconds(10))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            hold.release = true;
        });
        STATUS_LINE line;
        host_output();
        host.run(*context);
        const steady_clock::time_point end = steady_clock::now();
        ended = true;
        watch.join();
        const std::string output = host_output();
        ASSERT_TRUE(acted) << c.serial << " the intake never waited\n" << output.substr(0, 3000);
        EXPECT_TRUE(hold.stopped_while_held[1])
            << c.serial << ": the run ended " << std::chrono::duration<double>(end - asked).count() << " s later";
        EXPECT_EQ(host.record.finish_codes, std::vector<int>{c.finish}) << c.serial << output.substr(0, 3000);
        EXPECT_EQ(output.find("data overrun"), std::string::npos) << c.serial;
        if (c.unplug) {
            EXPECT_EQ(line.last().rfind("USB connection lost", 0), 0u) << line.last();
        }
    }
}

// Both workers are held from their first block until the run asks them to end, while the host
// lets the stream run for 0.3 s of the bus's clock, however long the intake takes for it. A run
// that completes then asks them to finish: they take all the stream brought before the run ends,
// and its records hold the averages of the segments it filled. A run stopped at that point instead
// asks them to stop: it ends at once, and its records hold no average. A run that never asks them
// waits for them with its stream stopped: they are let go once the bus's clock has stood still for
// a minute, and the test fails.
TEST(AcqThread, ACompletedRunTakesAllItsRingsHoldAndAStoppedOneNone)
{
    struct CASE {
        const char* serial;
        bool stop;
    };
    for (const CASE& c : {CASE{"58970.000332", false}, CASE{"58970.000333", true}}) {
        SCOPED_TRACE(c.serial);
        UNIT unit(std::string(c.serial) + "|adc_noise=off,in0=10e6:-6:0:0:-150,src2=0,in1=10e6:-6:0:0:-170,in3=10e6:-6:0:0:-170");
        WORKER_HOLD hold(std::nullopt, sim().now_us(), std::chrono::minutes(1));
        RUN_HOST host;
        auto options = split_dut_options(10);
        options["Measure Stability"] = "False";
        auto context = host.context(c.serial, options);
        ASSERT_TRUE(context);
        // Asked first just before the packet loop. The run ends once both workers are held, however
        // late a busy machine lets their threads start (30 s of the bus's clock at most).
        int64_t streaming_us = -1;
        const auto at_end = [&streaming_us, &hold] {
            const int64_t streamed_us = streaming_us >= 0 ? sim().now_us() - streaming_us : -1;
            return streamed_us >= 300000 && ((hold.held(false) && hold.held(true)) || streamed_us >= 30000000);
        };
        host.record.done_when = [&](const RUN_RECORD&) {
            if (streaming_us < 0)
                streaming_us = sim().now_us();
            return !c.stop && at_end();
        };
        host.record.stop_when = [&](const RUN_RECORD&) { return c.stop && at_end(); };
        host_output();
        host.run(*context);
        const std::string output = host_output();
        EXPECT_EQ(host.record.finish_codes, std::vector<int>{5}) << output.substr(0, 3000);
        for (const bool wideband : {false, true}) {
            EXPECT_TRUE(hold.held(wideband)) << wideband;
            EXPECT_TRUE(hold.stopped_while_held[wideband ? 1 : 0]) << wideband << ": never asked to end";
        }
        std::string averages;
        int averaged = 0;
        for (const auto& [stage, record] : host.record.noise.stages) {
            averages += " " + std::to_string(record.averages);
            averaged += record.averages > 0 ? 1 : 0;
        }
        if (c.stop)
            EXPECT_EQ(averaged, 0) << averages;
        else
            EXPECT_GE(averaged, 2) << averages;
    }
}

}  // namespace
