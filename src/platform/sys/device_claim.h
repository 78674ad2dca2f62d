// System-wide claims of instruments by name: the one way the program and its plug-ins keep one
// instrument to one user. A claim is an INSTANCE_LOCK on "varnex-claim-<name>", so it is dropped
// when the holding process ends, crashed or not. Names are compared without regard to case (of
// the letters A to Z); names that differ otherwise are different claims.
#pragma once

#include "platform/sys/instance_lock.h"

#include <memory>
#include <string>

enum class CLAIM_RESULT {
    HELD,            // this claim now holds the name
    HELD_ELSEWHERE,  // another process (or another claim of this process) holds it
    UNSAFE,          // the runtime folder or the claim's lock file is not the user's own to use
    FAILED,          // an empty name, or the lock file could not be made or opened
};

// Claims a name; the claim lasts as long as the returned object (null unless HELD). For UNSAFE, and
// FAILED with a name, `refusal` says why, naming the folder or the file: no claim can be made, and
// what needed one must not go on without it.
std::unique_ptr<INSTANCE_LOCK> claim_device(const std::string& name, CLAIM_RESULT& result, std::string* refusal = nullptr);

// Why no claim can be made now, the runtime folder being refused or not made: "" when claims can be
// made. An instrument started on any free unit asks before it takes one, whose name it learns only
// once it has one.
std::string claims_refusal();

// Why a claim of the name cannot be made now, looked at without making it: the runtime folder's
// refusal, or its lock file's; "" when a claim can be tried. A dialog asks before it lets a unit go
// to a run.
std::string device_claim_refusal(const std::string& name);

// Whether anyone holds a claim on the name (device lists show such a device as in use).
bool device_claimed(const std::string& name);

// A device scan's turn to claim a free device's interface for a short look, a lock on
// "varnex-look-<name>": the scans of this and other programs take turns per device, so that none
// takes another's look for a holder. HELD_ELSEWHERE: another scan looks at the device now.
std::unique_ptr<INSTANCE_LOCK> take_look_turn(const std::string& name, CLAIM_RESULT& result);
