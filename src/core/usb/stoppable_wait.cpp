#include "core/usb/stoppable_wait.h"

#include "core/usb/cy_endpoints.h"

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

WAIT_END wait_for_transfer(CCyUSBEndPoint& endpoint, CY_TRANSFER* transfer, int total_ms,
                           const std::function<bool()>& stop)
{
    if (transfer && transfer->refusal == USB_GONE)
        return WAIT_END::gone;
    return wait_in_slices(total_ms, [&](int ms) { return endpoint.wait(transfer, ms); }, stop);
}

bool transfer_found_device_gone(CCyUSBEndPoint& endpoint, CY_TRANSFER* transfer)
{
    if (!transfer)
        return false;
    if (transfer->refusal != 0)
        return transfer->refusal == USB_GONE;
    // A completed transfer's result is written before the back-end marks it complete.
    return endpoint.wait(transfer, 0) && transfer->outcome == USB_GONE;
}
