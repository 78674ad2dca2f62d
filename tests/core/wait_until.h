// Waiting for what another thread, process or the kernel brings about: the condition is checked
// every step and the wait ends as soon as it holds. The limit only keeps a broken test from
// hanging, so it is generous for a machine busy with other work; no test asserts on how long a
// wait took.
#pragma once

#include <chrono>
#include <thread>

inline constexpr std::chrono::seconds WAIT_LIMIT{20};

// True once the condition holds, false when it still does not after WAIT_LIMIT of wall time.
// The condition may do work of its own each time (a poll, a pump of pending messages).
template <class Condition>
bool wait_until(Condition condition, std::chrono::milliseconds step = std::chrono::milliseconds(1))
{
    const auto end = std::chrono::steady_clock::now() + WAIT_LIMIT;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return condition();
        std::this_thread::sleep_for(step);
    }
    return true;
}
