// A lock that lets its takers in by turns, in the order they asked: a thread that asks while
// another holds it is let in before that other thread's next turn, however soon it asks again.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace usbsim {

class TURN_LOCK {
public:
    void lock()
    {
        std::unique_lock guard(mutex_);
        const uint64_t mine = next_++;
        turn_.wait(guard, [&] { return serving_ == mine; });
    }

    void unlock()
    {
        {
            std::lock_guard guard(mutex_);
            ++serving_;
        }
        turn_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable turn_;
    uint64_t next_ = 0, serving_ = 0;
};

}  // namespace usbsim
