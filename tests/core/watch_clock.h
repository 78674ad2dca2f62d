// A hand-driven clock, sleep and pump for a watch on the GUI thread (open_and_watch): the clock
// stands still unless a step is set, then each sleep moves it on by the step; the pumps are
// counted, and a test may act at one of them.
#pragma once

#include "core/processes.h"

#include <chrono>
#include <cstdint>
#include <thread>

struct WatchClock {
    // Back to time 0 and no pumps, with the step of each sleep and what to do at a pump.
    static void reset(int64_t step, void (*at_pump)(int pumps) = nullptr)
    {
        now_us = 0;
        step_us = step;
        pumps = 0;
        on_pump = at_pump;
    }
    static WATCH_TIMING timing()
    {
        return {[] { return now_us; },
                [](int) {
                    // A moment of real time, so that a program being watched can run.
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    now_us += step_us;
                },
                [] {
                    ++pumps;
                    if (on_pump != nullptr)
                        on_pump(pumps);
                }};
    }

    static inline int64_t now_us = 0;
    static inline int64_t step_us = 0;
    static inline int pumps = 0;
    static inline void (*on_pump)(int pumps) = nullptr;
};
