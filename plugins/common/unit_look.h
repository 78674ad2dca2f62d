// A device scan's look at one unit it opened unclaimed. A unit that a run of this or another
// program holds by name is named from its descriptors and asked nothing more: its claim would be
// refused, and a request to an interface not claimed is refused too (and logged by the system).
// A free unit's interface is claimed for the look in the scan's turn (take_look_turn), so that the
// scans of this and other programs never take each other's look for a run: a scan that finds
// another one looking counts the unit free, unasked. The look ends, the unit closed and the turn
// let go, when the object goes.
#pragma once

#include "core/usb/cy_device.h"
#include "platform/sys/instance_lock.h"

#include <memory>
#include <string>

class UNIT_LOOK {
public:
    enum STATE {
        IN_USE,         // held by a run, or its interface refused
        CLAIMED,        // free, its interface claimed for this look
        FREE_UNASKED,   // free, another scan looks at it now
        REFUSED,        // its interface refused for a reason the bus gave (claim_refusal): listed
                        // free, so that a start on it says why
        FAILED,         // its interface could not be claimed, for no reason given
    };

    UNIT_LOOK(CCyDevice& device, const std::string& claim_name);
    ~UNIT_LOOK();
    UNIT_LOOK(const UNIT_LOOK&) = delete;
    UNIT_LOOK& operator=(const UNIT_LOOK&) = delete;

    STATE state() const { return state_; }

private:
    CCyDevice& device_;
    std::unique_ptr<INSTANCE_LOCK> turn_;
    STATE state_ = FAILED;
};
