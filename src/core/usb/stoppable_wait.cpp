#include "core/usb/stoppable_wait.h"

#include <algorithm>

WAIT_END wait_in_slices(int total_ms, const std::function<bool(int)>& slice, const std::function<bool()>& stop)
{
    for (int waited = 0; waited < total_ms; waited += STOP_POLL_MS) {
        if (slice(std::min(STOP_POLL_MS, total_ms - waited)))
            return WAIT_END::done;
        if (stop && stop())
            return WAIT_END::stopped;
    }
    return WAIT_END::timed_out;
}
