// Waiting for work that another thread or process does, however slowly a busy machine lets it
// run: the wait goes on for as long as the work moves and ends as soon as it is done. Only a
// stretch in which nothing moved at all, longer than a busy machine ever keeps working code from
// running, counts as a hang.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

// True once done() holds; false when it does not and progress() has not changed for `stall`.
// Both are asked every few milliseconds and may do work of their own (read a file, pump).
inline bool wait_while_progressing(const std::function<bool()>& done, const std::function<long long()>& progress,
                                   std::chrono::seconds stall = std::chrono::seconds(60))
{
    long long seen = progress();
    auto moved = std::chrono::steady_clock::now();
    while (!done()) {
        const long long now_seen = progress();
        const auto now = std::chrono::steady_clock::now();
        if (now_seen != seen) {
            seen = now_seen;
            moved = now;
        } else if (now - moved >= stall) {
            return done();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}
