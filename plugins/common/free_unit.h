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
    std::unique_ptr<INSTANCE_LOCK> claim;  // its claim by name; null when none could be made (the run's own claim says why)
    std::vector<std::string> held;         // the serials of the listed units found held, in list order
};

// Tries the units of the list texts that `shown` gives (device_list_text: an in-use mark at the
// end) in order: a marked one counts as held, unasked; an unmarked one is claimed by name
// (device_claim_name) and taken unless the claim is refused as held elsewhere. When none is taken,
// `rescan` scans the bus and the list `shown` then gives is tried once more.
FREE_UNIT take_free_unit(const std::function<std::vector<std::string>()>& shown, const std::function<void()>& rescan);

// What a start that took no unit says: "No available instrument detected" when none is present,
// else "<model> <serial> is already in use" for each unit held, one per line.
std::string no_free_unit_text(const std::string& model, const std::vector<std::string>& held);
