#include "stream_faults.h"

#include "platform/usb/usb_backend.h"

namespace usbsim {

bool STREAM_FAULTS::set(const std::string& name, int64_t n)
{
    if (name == "no_echo")
        no_echo = n != 0;
    else if (name == "stall")
        stall_at = n;
    else if (name == "unplug")
        unplug_at = n;
    else if (name == "short")
        short_transfer = n;
    else if (name == "held")
        held_from = n;
    else if (name == "held_ms")
        held_ms = n;
    else
        return false;
    return true;
}

bool STREAM_FAULTS::ends(int64_t first, REPLY& reply) const
{
    if (stall_at >= 0 && first >= stall_at) {
        reply.kind = REPLY_LATER;
        return true;
    }
    if (unplug_at >= 0 && first >= unplug_at) {
        reply.outcome = USB_GONE;
        return true;
    }
    return false;
}

uint32_t STREAM_FAULTS::delivered(uint32_t packets)
{
    return transfers++ == short_transfer ? packets / 2 : packets;
}

}  // namespace usbsim
