// Waiting for work of another thread that takes as long as the machine makes it take: the wait
// goes on while the work moves on, however slowly, and gives up only once it has stood still for
// a stretch that no machine busy with other work reaches. No test asserts on how long work took.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

// True once done() holds; false when it does not and progress() has kept the same value for
// `stall` of the wall clock. Both are asked about every millisecond.
inline bool wait_while_progressing(const std::function<bool()>& done, const std::function<long long()>& progress,
                                   std::chrono::seconds stall = std::chrono::seconds(60))
{
    long long last = progress();
    auto moved = std::chrono::steady_clock::now();
    while (!done()) {
        const long long now = progress();
        if (now != last) {
            last = now;
            moved = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - moved >= stall) {
            return done();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
