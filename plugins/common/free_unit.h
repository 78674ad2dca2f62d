// The unit a start that names none takes: the first listed unit that no run holds, claimed by its
// name in the same step. A unit that another program (or another request of this one) claimed
// since the list was scanned is passed over for the next listed one, so two programs that start
// at once take two units, and neither is refused while a unit is free.
#pragma once

#include "platform/sys/instance_lock.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct FREE_UNIT {
    std::string entry;                     // the list text of the unit taken; empty: none was free
    std::unique_ptr<INSTANCE_LOCK> claim;  // its claim by name; null when none could be made for no reason given
    std::vector<std::string> held;         // the serials of the listed units found held, in list order
    std::vector<std::string> refused;      // why claims could not be made (the lock folder, a lock file), each once
};

// Tries the units of the list texts that `shown` gives (device_list_text: an in-use mark at the
// end) in order: a marked one counts as held, unasked; an unmarked one is claimed by name
// (device_claim_name) and taken when the claim is made. One whose claim cannot be made (its lock
// file, or the lock folder, refused) is passed over with the reason. When none is taken, `rescan`
// scans the bus and the list `shown` then gives is tried once more; with no unit listed even then,
// a refused lock folder is the reason that none could be used.
FREE_UNIT take_free_unit(const std::function<std::vector<std::string>()>& shown, const std::function<void()>& rescan);

// What a start that took no unit says: why claims could not be made, then "<model> <serial> is
// already in use" for each unit held, one per line; "No available instrument detected" when there
// is neither.
std::string no_free_unit_text(const std::string& model, const FREE_UNIT& unit);
