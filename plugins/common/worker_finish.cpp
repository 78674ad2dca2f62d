#include "common/worker_finish.h"

#include <thread>

bool finish_workers(const std::function<void()>& finish, const std::function<bool()>& ended,
                    const std::function<bool()>& run_stopping, std::chrono::milliseconds poll)
{
    if (run_stopping())
        return false;
    finish();
    while (!ended()) {
        if (run_stopping())
            return false;
        std::this_thread::sleep_for(poll);
    }
    return true;
}
