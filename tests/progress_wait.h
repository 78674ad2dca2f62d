// Waiting for work that another thread or process does, however slowly a busy machine lets it
// run: the wait goes on for as long as the work moves and ends as soon as it is done. Only a
// stretch in which nothing moved at all, longer than a busy machine ever keeps working code from
// running, counts as a hang.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

// True once done() holds; false when it does not and progress() has not changed for `stall`, or
// once `limit` has passed since the wait began. Both are asked every few milliseconds and may do
// work of their own (read a file, pump).
inline bool wait_while_progressing(const std::function<bool()>& done, const std::function<long long()>& progress,
                                   std::chrono::seconds stall = std::chrono::seconds(60),
                                   std::chrono::steady_clock::duration limit = std::chrono::steady_clock::duration::max())
{
    long long seen = progress();
    const auto began = std::chrono::steady_clock::now();
    auto moved = began;
    while (!done()) {
        const long long now_seen = progress();
        const auto now = std::chrono::steady_clock::now();
        if (now_seen != seen) {
            seen = now_seen;
            moved = now;
        } else if (now - moved >= stall) {
            return done();
        }
        if (now - began >= limit)
            return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The bound of a whole program's step (a start, a run, an end) waited for while its log grows: a
// broken program may keep writing its log without getting anywhere, so the wait also ends once it
// has lasted this long, several times what the slowest sanitized build on a busy machine takes,
// and far inside the test's own limit.
inline constexpr std::chrono::minutes PROGRAM_STEP_LIMIT{5};

// Waits for a whole program's step while the program moves on (its log grows, say), at most
// PROGRAM_STEP_LIMIT.
inline bool wait_for_program_step(const std::function<bool()>& done, const std::function<long long()>& progress)
{
    return wait_while_progressing(done, progress, std::chrono::seconds(60), PROGRAM_STEP_LIMIT);
}
