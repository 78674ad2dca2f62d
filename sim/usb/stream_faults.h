// Faults of an instrument's sample stream that a device model's scenario sets, shared by the
// instruments so that their plug-ins meet the same ones: a unit that never takes a session token,
// a stream that stalls or drops off the bus at a packet, and a transfer that comes half full.
#pragma once

#include "device_model.h"

#include <cstdint>
#include <string>

namespace usbsim {

struct STREAM_FAULTS {
    bool no_echo = false;          // the session-token command is ignored: the echo never changes
    int64_t stall_at = -1;         // no data from this packet on (counted from 0)
    int64_t unplug_at = -1;        // the connection drops at this packet
    int64_t short_transfer = -1;   // this transfer (counted from 0) comes half full
    int64_t held_from = -1;        // the simulator is held while it makes each transfer from this one on (from 0)
    int64_t held_ms = 0;           // for so long, as a busy machine or a stopped program holds it

    // Sets the fault of that name ("no_echo", "stall", "unplug", "short", "held", "held_ms") with
    // its packet or transfer number, or its time; false for a name that is none of them.
    bool set(const std::string& name, int64_t n);

    // Whether a data transfer whose first packet is `first` ends here: a stall leaves it waiting,
    // an unplugged stream ends it with USB_GONE (both in `reply`).
    bool ends(int64_t first, REPLY& reply) const;

    // The packets a data transfer of `packets` delivers; counts the transfers made.
    uint32_t delivered(uint32_t packets);
    // How long the simulator is held making the transfer that delivered() counted last (us).
    int64_t held_us() const { return held_from >= 0 && transfers > held_from ? held_ms * 1000 : 0; }

private:
    int64_t transfers = 0;
};

}  // namespace usbsim
