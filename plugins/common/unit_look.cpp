#include "common/unit_look.h"

#include "platform/sys/device_claim.h"

UNIT_LOOK::UNIT_LOOK(CCyDevice& device, const std::string& claim_name) : device_(device)
{
    if (device_claimed(claim_name)) {
        state_ = IN_USE;
        return;
    }
    CLAIM_RESULT turn = CLAIM_RESULT::FAILED;
    turn_ = take_look_turn(claim_name, turn);
    if (turn == CLAIM_RESULT::HELD_ELSEWHERE) {
        state_ = FREE_UNASKED;
        return;
    }
    // Without a name or a lock file there are no turns: the look claims the interface all the same.
    const int claim = device_.claim_interface();
    state_ = claim == USB_CLAIMED                  ? CLAIMED
             : claim == USB_CLAIM_BUSY             ? IN_USE
             : device_.claim_refusal().empty()     ? FAILED
                                                   : REFUSED;
}

UNIT_LOOK::~UNIT_LOOK() { device_.close(); }
